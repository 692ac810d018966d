// The text table: the input is a UTF-16LE text file, parsed into a full table and into one
// with room for four entries; every key read is looked up again.
#include <cstdint>
#include <span>

#include "Engine/TextTable.h"

namespace {

void CheckTable(const TextTable& t) {
    if (t.Count() < 0 || t.Count() > t.Capacity())
        __builtin_trap();
    for (int i = 0; i < t.Count(); ++i) {
        const TextTable::Entry* e = t.EntryAt(i);
        if (!e)
            __builtin_trap();
        bool terminated = false;
        for (const char16_t c : e->key) terminated = terminated || c == 0;
        if (!terminated)
            __builtin_trap();  // keys are always zero-terminated
        const char16_t* value = t.Get(e->key);
        const int index = t.FindIndex(e->key);
        if (!value || index < 0 || index > i)
            __builtin_trap();  // the first match is at or before this entry
        (void)Utf16ToUtf8(value);
    }
    (void)t.Get(u"no such key");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const unsigned char> bytes(data, size);
    TextTable full;
    full.Parse(bytes);
    CheckTable(full);
    full.Parse(bytes);  // a second load drops the first one's values
    CheckTable(full);

    TextTable small;
    small.Reserve(4);
    small.Parse(bytes);
    CheckTable(small);
    if (small.Capacity() != 4)
        __builtin_trap();  // loading never grows the table

    TextTable none;
    none.Clear();
    none.Parse(bytes);
    CheckTable(none);
    return 0;
}
