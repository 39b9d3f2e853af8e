#pragma once

#include <string>
#include <string_view>

namespace search {

// A LIKE pattern under the catalogue's comparison rules: '%' matches any run of characters,
// '_' any one character, every other character stands for itself; both the pattern and the
// text are folded (see Fold.h) before they are compared.
class LikePattern {
public:
    explicit LikePattern(std::u16string_view pattern);

    bool matches(std::u16string_view text) const;

private:
    // implementation's choice
};

} // namespace search
