#include "catalogue/ArticleEntry.h"

#include "catalogue/EntryTexts.h"

#include <limits>
#include <stdexcept>

namespace catalogue {

namespace {

struct Affix {
    std::u16string_view before;
    std::u16string_view after;
};

// By EntryAffix.
constexpr Affix kAffixes[] = {
    {{}, {}},
    {texts::kAuthorsPrefix, {}},
    {texts::kOralDetails, {}},
    {texts::kPosterDetails, {}},
    {{}, texts::kPagesLabel},
    {texts::kOralFolder, {}},
    {texts::kPosterFolder, {}},
};
constexpr std::size_t kAffixCount = sizeof kAffixes / sizeof kAffixes[0];
static_assert(kAffixCount <= 16, "an affix has four bits of a run");

} // namespace

std::u16string EntryTextPieces::joined() const {
    std::u16string out;
    out.reserve(size());
    out.append(before).append(body).append(after);
    return out;
}

EntryTextPieces ArticleEntry::pieces(EntryText which) const {
    const Run& run = m_runs[static_cast<std::size_t>(which)];
    const std::size_t affix = run.lengthAndAffix >> kAffixShift;
    EntryTextPieces out;
    if (affix < kAffixCount) {
        out.before = kAffixes[affix].before;
        out.after = kAffixes[affix].after;
    }
    if (m_store) {
        out.body =
            std::u16string_view(*m_store).substr(run.offset, run.lengthAndAffix & kLengthMask);
    }
    return out;
}

void ArticleEntry::setText(EntryText which, std::u16string_view value) {
    EntryStore store;
    ArticleEntry copy;
    store.adopt(copy);
    for (std::size_t i = 0; i < kEntryTextCount; ++i) {
        const auto t = static_cast<EntryText>(i);
        if (!store.set(copy, t, t == which ? value : std::u16string_view(text(t)))) {
            throw std::length_error("an entry's texts are longer than 2^28 characters");
        }
    }
    m_store = std::move(copy.m_store);
    m_runs = copy.m_runs;
}

EntryStore::EntryStore(std::size_t reserve) : m_text(std::make_shared<std::u16string>()) {
    m_text->reserve(reserve);
}

void EntryStore::adopt(ArticleEntry& entry) const {
    entry.m_store = m_text;
    entry.m_runs = {};
}

bool EntryStore::close(ArticleEntry& entry, EntryText which, std::size_t mark,
                       EntryAffix affix) const {
    const std::size_t end = m_text->size();
    if (end > std::numeric_limits<std::uint32_t>::max() || end - mark > ArticleEntry::kLengthMask) {
        m_text->resize(mark);
        return false;
    }
    entry.m_runs[static_cast<std::size_t>(which)] = {
        static_cast<std::uint32_t>(mark),
        static_cast<std::uint32_t>(end - mark) |
            (static_cast<std::uint32_t>(affix) << ArticleEntry::kAffixShift)};
    return true;
}

bool EntryStore::set(ArticleEntry& entry, EntryText which, std::u16string_view value,
                     EntryAffix affix) {
    const std::size_t at = mark();
    m_text->append(value);
    return close(entry, which, at, affix);
}

} // namespace catalogue
