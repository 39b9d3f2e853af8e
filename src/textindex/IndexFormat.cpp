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

namespace detail {

struct InflateStream {
    z_stream z{};
    std::size_t produced = 0;
};

InflateStream* startInflating(std::string_view packed) {
    auto* stream = new InflateStream;
    stream->z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
    stream->z.avail_in = static_cast<uInt>(packed.size());
    if (inflateInit(&stream->z) != Z_OK) {
        delete stream;
        return nullptr;
    }
    return stream;
}

bool inflateTo(InflateStream* stream, std::string& out, std::size_t target) {
    while (stream->produced < target) {
        stream->z.next_out = reinterpret_cast<Bytef*>(out.data() + stream->produced);
        stream->z.avail_out = static_cast<uInt>(target - stream->produced);
        const int status = inflate(&stream->z, Z_NO_FLUSH);
        stream->produced = target - stream->z.avail_out;
        if (status == Z_STREAM_END) {
            return stream->produced == out.size(); // a stream that ends short is damage
        }
        if (status != Z_OK) {
            return false; // damaged, or the bytes end first (Z_BUF_ERROR)
        }
    }
    return true;
}

bool endsThere(InflateStream* stream) {
    // Past the text's last byte the stream must end, and nothing may follow it.
    unsigned char more = 0;
    stream->z.next_out = &more;
    stream->z.avail_out = 1;
    const int status = inflate(&stream->z, Z_FINISH);
    return status == Z_STREAM_END && stream->z.avail_out == 1 && stream->z.avail_in == 0;
}

void stopInflating(InflateStream* stream) {
    inflateEnd(&stream->z);
    delete stream;
}

std::size_t wholeSequences(std::string_view utf8) {
    std::size_t end = utf8.size();
    std::size_t lead = end;
    while (lead > 0 && end - lead < 4 &&
           (static_cast<unsigned char>(utf8[lead - 1]) & 0xC0) == 0x80) {
        --lead;
    }
    if (lead == 0) {
        return end;
    }
    const auto b = static_cast<unsigned char>(utf8[lead - 1]);
    const std::size_t length = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    return lead - 1 + length <= end ? end : lead - 1;
}

} // namespace detail

} // namespace textindex::format
