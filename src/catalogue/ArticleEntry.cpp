#include "catalogue/ArticleEntry.h"

#include <limits>
#include <stdexcept>

namespace catalogue {

void ArticleEntry::setText(EntryText which, std::u16string_view value) {
    EntryStore store;
    ArticleEntry copy;
    store.adopt(copy);
    for (std::size_t i = 0; i < kEntryTextCount; ++i) {
        const auto t = static_cast<EntryText>(i);
        if (!store.set(copy, t, t == which ? value : text(t))) {
            throw std::length_error("an entry's texts are longer than 4 G characters");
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

bool EntryStore::close(ArticleEntry& entry, EntryText which, std::size_t mark) const {
    const std::size_t end = m_text->size();
    if (end > std::numeric_limits<std::uint32_t>::max()) {
        m_text->resize(mark);
        return false;
    }
    entry.m_runs[static_cast<std::size_t>(which)] = {static_cast<std::uint32_t>(mark),
                                                     static_cast<std::uint32_t>(end - mark)};
    return true;
}

bool EntryStore::set(ArticleEntry& entry, EntryText which, std::u16string_view value) {
    const std::size_t at = mark();
    m_text->append(value);
    return close(entry, which, at);
}

} // namespace catalogue
