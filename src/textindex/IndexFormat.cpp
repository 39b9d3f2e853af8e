#include "textindex/IndexFormat.h"

#include "search/FoldTable.h"
#include "text/Utf16.h"

#include <zlib.h>

namespace textindex::format {

namespace {

// Unicode's White_Space property (PropList.txt).
bool isWhiteSpace(char16_t c) {
    if (c <= 0x20) {
        return c == 0x20 || (c >= 0x09 && c <= 0x0D);
    }
    if (c < 0x85) {
        return false;
    }
    return c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 ||
           c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

} // namespace

std::u16string withoutLoneSurrogates(std::u16string_view text) {
    std::u16string out(text);
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (text::isHighSurrogate(out[i]) && i + 1 < out.size() &&
            text::isLowSurrogate(out[i + 1])) {
            ++i;
        } else if (text::isSurrogate(out[i])) {
            out[i] = text::kReplacementCharacter;
        }
    }
    return out;
}

std::u16string storedForm(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size());
    bool spacePending = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char16_t c = text[i];
        if (isWhiteSpace(c)) {
            spacePending = !out.empty();
            continue;
        }
        if (spacePending) {
            out.push_back(u' ');
            spacePending = false;
        }
        if (text::isHighSurrogate(c) && i + 1 < text.size() && text::isLowSurrogate(text[i + 1])) {
            out.push_back(c);
            out.push_back(text[++i]);
            continue;
        }
        out.push_back(text::isSurrogate(c) ? text::kReplacementCharacter : c);
    }
    return out;
}

std::u32string foldedForm(std::u16string_view text) {
    std::u32string folded;
    folded.resize(search::detail::foldInto(text, folded));
    return folded;
}

namespace {

std::string compressAt(std::string_view text, int level) {
    uLongf size = compressBound(static_cast<uLong>(text.size()));
    std::string packed(size, '\0');
    const int status = compress2(reinterpret_cast<Bytef*>(packed.data()), &size,
                                 reinterpret_cast<const Bytef*>(text.data()),
                                 static_cast<uLong>(text.size()), level);
    if (status != Z_OK) {
        packed.clear();
        return packed;
    }
    packed.resize(size);
    return packed;
}

} // namespace

std::string compress(std::string_view text) {
    if (text.empty()) {
        return {};
    }
    // Level 1: a quarter of level 6's time (which was a fifth of the whole build of an index)
    // for texts about 15 % larger, a few per cent of the index.
    std::string packed = compressAt(text, 1);
    if (!packed.empty() && packed.size() * kMaxInflation < text.size()) {
        packed = compressAt(text, 0); // stored blocks: a few bytes more than the text
    }
    return packed;
}

bool decompress(std::string_view packed, std::size_t length, std::string& out) {
    if (length > kMaxTextBytes || length > packed.size() * kMaxInflation) {
        return false;
    }
    out.resize(length);
    if (length == 0) {
        return packed.empty();
    }
    // uncompress2 stops where `out` is full, and says how much of `packed` the stream took.
    uLongf size = static_cast<uLongf>(length);
    uLong used = static_cast<uLong>(packed.size());
    const int status = uncompress2(reinterpret_cast<Bytef*>(out.data()), &size,
                                   reinterpret_cast<const Bytef*>(packed.data()), &used);
    return status == Z_OK && size == length && used == packed.size();
}

} // namespace textindex::format
