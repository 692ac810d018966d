/*
 * Holds a table of UTF-16 texts looked up by key, and the string helpers that go with it. Load
 * reads a file and passes its bytes to Parse, which cuts them into ":>key=value" entries and fills
 * a fixed array that does not grow; Get and FindIndex then search that array from the front.
 * Separately, VFormatW is a small printf for UTF-16 that writes through a bounded sink, so output
 * too long for the buffer is cut and still terminated. The remaining functions widen bytes, count
 * units and convert to UTF-8.
 */
#include "Engine/TextTable.h"

#include <cstdint>
#include <vector>

#include "Engine/DataFile.h"

TextTable GameTexts;

namespace {

// Get returns this for an unknown key, so callers can show the result directly; only a table
// without storage gives a null pointer.
const char16_t kMissing[] = u"###";

// Folds A to Z only; other letters must match exactly.
char16_t FoldAscii(char16_t c) {
    return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

// When one key is shorter, its terminator differs from the other key's unit and ends the loop, so
// neither is read past its end.
bool KeyEquals(const char16_t* a, const char16_t* b) {
    for (;; ++a, ++b) {
        if (FoldAscii(*a) != FoldAscii(*b))
            return false;
        if (*a == 0)
            return true;
    }
}

// Position of the next ":>" at or after from, or npos.
std::size_t FindMarker(const std::u16string& text, std::size_t from) {
    return text.find(u":>", from);
}

}  // namespace

TextTable::TextTable() {
    Reserve(kDefaultCapacity);
}

// Gives the storage back as well: until the next Reserve or Parse, Get returns null instead of
// "###".
void TextTable::Clear() {
    entries_.reset();
    count_ = 0;
    capacity_ = 0;
}

// Drops the present entries, even when the capacity is unchanged. Zero or less leaves the table
// without storage.
void TextTable::Reserve(int capacity) {
    Clear();
    if (capacity <= 0)
        return;
    entries_ = std::make_unique<Entry[]>(static_cast<std::size_t>(capacity));
    capacity_ = capacity;
}

// The pointer is good until the table is cleared, reserved or parsed again.
const TextTable::Entry* TextTable::EntryAt(int index) const {
    if (!entries_ || index < 0 || index >= count_)
        return nullptr;
    return &entries_[static_cast<std::size_t>(index)];
}

int TextTable::Load(const char* path) {
    DataFilePtr file(LoadDataFile(path));
    // A missing file leaves the earlier entries in place, since Parse has not run yet.
    if (!file)
        return 0;
    const int size = LastDataFileSize();
    Parse(std::span(reinterpret_cast<const unsigned char*>(file.get()),
                    static_cast<std::size_t>(size > 0 ? size : 0)));
    return 1;
}

void TextTable::Parse(std::span<const unsigned char> bytes) {
    if (!entries_)
        Reserve(kLoadCapacity);
    // Values of an earlier load are dropped so a reload cannot leave stale entries behind.
    for (int i = 0; i < count_; ++i) entries_[static_cast<std::size_t>(i)] = Entry{};
    count_ = 0;

    // Units are little-endian byte pairs whatever the host; the text ends at the first zero
    // unit, as the two zero bytes behind a loaded file end it.
    std::u16string text;
    text.reserve(bytes.size() / 2);
    // The low byte comes first: 0x41 0x00 gives 'A'. An odd last byte is ignored.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const auto unit = static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8));
        if (unit == 0)
            break;
        text.push_back(unit);
    }

    // Whatever stands before the first marker, such as a byte order mark, is passed over. Entries
    // beyond the capacity are ignored.
    std::size_t marker = FindMarker(text, 0);
    while (marker != std::u16string::npos && count_ < capacity_) {
        std::size_t p = marker + 2;
        while (p < text.size() && text[p] == u' ') ++p;
        Entry& entry = entries_[static_cast<std::size_t>(count_)];
        int keyLen = 0;
        for (; p < text.size() && text[p] != u' ' && text[p] != u'='; ++p) {
            // A longer key is stored cut, and p still runs to its end. Only the cut form finds the
            // entry afterwards.
            if (keyLen < kKeyChars - 1)
                entry.key[keyLen++] = text[p];
        }
        entry.key[keyLen] = 0;

        // Searched from the marker, so spaces between key and '=' do no harm: ":>start = Go:>"
        // gives key "start" and value " Go", its leading space kept.
        const std::size_t equals = text.find(u'=', marker + 2);
        if (equals == std::u16string::npos) {
            // The key is already written, but the slot is not counted and the clearing loop above
            // would not reach it, so it is emptied here.
            entry = Entry{};
            break;
        }
        const std::size_t start = equals + 1;
        // The next marker both closes this value and opens the next entry, so the last entry of a
        // file needs a ":>" behind it or it is dropped.
        const std::size_t end = FindMarker(text, start);
        if (end == std::u16string::npos) {
            entry = Entry{};
            break;
        }

        std::u16string value;
        for (std::size_t i = start; i < end; ++i) {
            const char16_t c = text[i];
            // Raw line breaks only wrap the file's text; a break in the value has to be written as
            // \n or \r.
            if (c == u'\r' || c == u'\n')
                continue;
            if (c == u'\\') {
                if (i + 1 >= end)
                    break;  // a backslash just before ":>" is dropped
                const char16_t next = text[++i];
                // Other escaped units stand for themselves, so a doubled backslash gives one.
                value.push_back(next == u'n' ? u'\n' : next == u'r' ? u'\r' : next);
                continue;
            }
            value.push_back(c);
        }
        while (!value.empty() && value.back() == u' ') value.pop_back();
        entry.value = std::move(value);
        entry.hasValue = true;
        // Counted only once key and value are complete, so lookups do not see a half-filled entry.
        ++count_;
        marker = end;
    }
}

int TextTable::FindIndex(const char16_t* key) const {
    if (!entries_ || !key)
        return -1;
    // With duplicate keys the first one in the file wins.
    for (int i = 0; i < count_; ++i) {
        if (KeyEquals(entries_[static_cast<std::size_t>(i)].key, key))
            return i;
    }
    return -1;
}

const char16_t* TextTable::Get(const char16_t* key) const {
    if (!entries_)
        return nullptr;
    const int index = FindIndex(key);
    if (index < 0)
        return kMissing;
    // Points into the entry's own string, so it must not be kept across a reload or Clear.
    return entries_[static_cast<std::size_t>(index)].value.c_str();
}

// Each byte becomes the unit of the same value (0xE9 gives U+00E9). Returns the address of the
// terminator, so a caller can append from there: "hello" into 4 units stores "hel" and returns
// &out[3]. Null text gives an empty string, an empty buffer a null pointer.
char16_t* WidenString(const char* text, std::span<char16_t> out) {
    if (out.empty())
        return nullptr;
    std::size_t n = 0;
    if (text) {
        for (; text[n] && n + 1 < out.size(); ++n) out[n] = static_cast<unsigned char>(text[n]);
    }
    out[n] = 0;
    return &out[n];
}

// Counts units, so a surrogate pair counts as two; null counts as empty.
std::size_t StrLenW(const char16_t* text) {
    std::size_t n = 0;
    if (text) {
        while (text[n]) ++n;
    }
    return n;
}

namespace {

// Bounded writer into a UTF-16 buffer; the last unit is kept for the terminator.
class WideSink {
public:
    explicit WideSink(std::span<char16_t> out) : out_(out) {}
    void Put(char16_t c) {
        // Units that do not fit are dropped silently. Written as a sum because size() - 1 would
        // wrap around for an empty span.
        if (len_ + 1 < out_.size())
            out_[len_++] = c;
    }
    void Finish() {
        if (!out_.empty())
            out_[len_] = 0;
    }
    std::size_t Length() const { return len_; }

private:
    std::span<char16_t> out_;
    std::size_t len_ = 0;
};

struct FieldFormat {
    bool left = false;
    bool zero = false;
    int width = 0;
};

// Pads the body to the field width; a longer body is not cut. Left alignment overrides zero
// padding, and zeros are used for numbers only.
void PutPadded(WideSink& sink, const FieldFormat& field, const std::u16string& body, bool numeric) {
    const int pad = field.width - static_cast<int>(body.size());
    std::size_t from = 0;
    if (pad > 0 && !field.left) {
        const bool zeros = field.zero && numeric;
        // The sign goes before the zeros: "-42" in width 5 has pad 2 and becomes "-0042", not
        // "00-42".
        if (zeros && !body.empty() && body[0] == u'-') {
            sink.Put(u'-');
            from = 1;
        }
        for (int i = 0; i < pad; ++i) sink.Put(zeros ? u'0' : u' ');
    }
    for (std::size_t i = from; i < body.size(); ++i) sink.Put(body[i]);
    if (pad > 0 && field.left) {
        for (int i = 0; i < pad; ++i) sink.Put(u' ');
    }
}

std::u16string Digits(std::uint64_t value, unsigned base) {
    std::u16string s;
    // The body runs at least once, so 0 gives "0". Digits come out lowest first and are inserted
    // at the front: 255 in base 16 gives "ff".
    do {
        const unsigned d = static_cast<unsigned>(value % base);
        s.insert(s.begin(), static_cast<char16_t>(d < 10 ? u'0' + d : u'a' + d - 10));
        value /= base;
    } while (value);
    return s;
}

}  // namespace

// Returns the units stored without the terminator, not the length an uncut text would need. The
// arguments must match the conversions in type and order, as nothing here can check them.
int VFormatW(std::span<char16_t> out, const char16_t* format, va_list args) {
    WideSink sink(out);
    if (!format) {
        sink.Finish();
        return 0;
    }
    for (const char16_t* p = format; *p; ++p) {
        if (*p != u'%') {
            sink.Put(*p);
            continue;
        }
        const char16_t* start = p;
        FieldFormat field;
        ++p;
        // The flags may come in either order and repeat. A '0' is a flag only before the first
        // other digit; later ones belong to the width.
        for (;; ++p) {
            if (*p == u'-')
                field.left = true;
            else if (*p == u'0')
                field.zero = true;
            else
                break;
        }
        while (*p >= u'0' && *p <= u'9') {
            // Stops the width from overflowing an int: it can reach 4095 x 10 + 9 = 40959 at most,
            // and further digits are read but ignored.
            if (field.width < 4096)
                field.width = field.width * 10 + (*p - u'0');
            ++p;
        }
        switch (*p) {
            case u'%':
                sink.Put(u'%');
                break;
            case u'd': {
                // Widened before the sign change, because the lowest int has no positive
                // counterpart in int.
                const long long v = va_arg(args, int);
                std::u16string body = Digits(static_cast<std::uint64_t>(v < 0 ? -v : v), 10);
                if (v < 0)
                    body.insert(body.begin(), u'-');
                PutPadded(sink, field, body, true);
                break;
            }
            case u'u':
                PutPadded(sink, field, Digits(va_arg(args, unsigned), 10), true);
                break;
            case u'x':
                PutPadded(sink, field, Digits(va_arg(args, unsigned), 16), true);
                break;
            case u'c':
                PutPadded(sink, field, std::u16string(1, static_cast<char16_t>(va_arg(args, int))),
                          false);
                break;
            case u's': {
                const char16_t* s = va_arg(args, const char16_t*);
                const std::u16string body = s ? std::u16string(s) : std::u16string(u"(null)");
                PutPadded(sink, field, body, false);
                break;
            }
            case u'S': {
                const char* s = va_arg(args, const char*);
                std::u16string body;
                if (!s)
                    body = u"(null)";
                else
                    for (; *s; ++s) body.push_back(static_cast<unsigned char>(*s));
                PutPadded(sink, field, body, false);
                break;
            }
            // No argument is taken here, so the conversions after it still read theirs in order.
            default:
                // Unknown or cut-off conversion: copy it as written.
                for (const char16_t* q = start; q <= p && *q; ++q) sink.Put(*q);
                // Steps back from the terminator so that the loop's ++p lands on it again and
                // ends, instead of running past the format.
                if (*p == 0)
                    --p;
                break;
        }
    }
    sink.Finish();
    return static_cast<int>(sink.Length());
}

int FormatW(std::span<char16_t> out, const char16_t* format, ...) {
    va_list args;
    va_start(args, format);
    const int n = VFormatW(out, format, args);
    va_end(args);
    return n;
}

std::string Utf16ToUtf8(const char16_t* text) {
    std::string out;
    if (!text)
        return out;
    for (const char16_t* p = text; *p; ++p) {
        std::uint32_t cp = *p;
        // Looking at p[1] is fine because *p is not the terminator. 0xD83D 0xDE00 gives 0x10000 +
        // 0xF400 + 0x200 = 0x1F600, and the extra ++p consumes the second half.
        if (cp >= 0xD800 && cp <= 0xDBFF && p[1] >= 0xDC00 && p[1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (p[1] - 0xDC00);
            ++p;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            // Half a pair has no UTF-8 form, so the replacement character stands in for it.
            cp = 0xFFFD;
        }
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            // The first byte carries the length mark and the top bits, the following ones six bits
            // each: U+00E9 gives 0xC3 0xA9.
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}
