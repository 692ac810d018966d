#pragma once
// Helpers shared by the fuzz targets: a scratch folder for readers that only take files,
// and a cursor that splits one input into the parameters and bytes a target needs.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

namespace fuzzsupport {

// A folder of this process, made on first use and removed at exit.
const std::string& ScratchDir();

// Writes bytes to name inside ScratchDir() and returns the file's full path.
std::string WriteScratchFile(std::string_view name, std::span<const std::uint8_t> bytes);

// Traps unless the text field ends inside its array.
template <std::size_t N>
void CheckTerminated(const char (&field)[N]) {
    if (std::memchr(field, '\0', N) == nullptr)
        __builtin_trap();
}

// Takes values from the front of the input; once it runs dry every value is 0.
class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : rest_(data, size) {}

    std::uint8_t Byte() {
        if (rest_.empty())
            return 0;
        const std::uint8_t b = rest_.front();
        rest_ = rest_.subspan(1);
        return b;
    }
    std::uint16_t U16() {
        const std::uint16_t lo = Byte();
        return static_cast<std::uint16_t>(lo | Byte() << 8);
    }
    // Bytes up to the next line feed (which is dropped), or everything left.
    std::string_view Line() {
        std::size_t n = 0;
        while (n < rest_.size() && rest_[n] != '\n') ++n;
        std::string_view line(reinterpret_cast<const char*>(rest_.data()), n);
        rest_ = rest_.subspan(n < rest_.size() ? n + 1 : n);
        return line;
    }
    std::span<const std::uint8_t> Rest() const { return rest_; }

private:
    std::span<const std::uint8_t> rest_;
};

}  // namespace fuzzsupport
