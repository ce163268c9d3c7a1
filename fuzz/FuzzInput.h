// Reads a fuzzer's bytes as the inputs of one call: fixed-size fields from
// the front, zero once the bytes run out, so that every byte string is a
// valid input and small changes of the bytes make small changes of the call.
#pragma once
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace trel::fuzz {

class FuzzInput {
public:
    FuzzInput(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    template <class T>
    T Take() {
        T value{};
        const std::size_t n = size_ - pos_ < sizeof(T) ? size_ - pos_ : sizeof(T);
        if (n > 0) std::memcpy(&value, data_ + pos_, n);
        pos_ += n;
        return value;
    }
    int Byte() { return Take<std::uint8_t>(); }
    // 0..limit-1.
    int Below(int limit) { return Byte() % limit; }

    // A measured value: a 16-bit count in units of scale, with three codes for
    // the values that no instrument gives (NaN, +Infinity, -Infinity).
    double Value(double scale) {
        const std::int16_t raw = Take<std::int16_t>();
        if (raw == std::numeric_limits<std::int16_t>::max()) return std::numeric_limits<double>::quiet_NaN();
        if (raw == std::numeric_limits<std::int16_t>::max() - 1) return std::numeric_limits<double>::infinity();
        if (raw == std::numeric_limits<std::int16_t>::min()) return -std::numeric_limits<double>::infinity();
        return raw * scale;
    }
    // Any double, bit for bit.
    double RawDouble() { return Take<double>(); }

    // count values (each Value(scale), or a raw double when its flag byte
    // says so).
    std::vector<double> Values(int count, double scale) {
        std::vector<double> v;
        v.reserve(static_cast<std::size_t>(count));
        const bool raw = Byte() == 0xFF;
        for (int i = 0; i < count; ++i) v.push_back(raw ? RawDouble() : Value(scale));
        return v;
    }

    // A count as a caller may pass it: usually 0..limit-1 (16 bits), rarely
    // negative (0xFFFF, then a byte).
    int Count(int limit) {
        const int v = Take<std::uint16_t>();
        if (v == 0xFFFF) return -1 - Below(100);
        return v % limit;
    }

    // Up to maxUnits UTF-16 units, any values.
    std::u16string Text(int maxUnits) {
        const int n = Below(maxUnits + 1);
        std::u16string text;
        for (int i = 0; i < n; ++i) text.push_back(static_cast<char16_t>(Take<std::uint16_t>()));
        return text;
    }

    // The bytes not read yet.
    const std::uint8_t* Rest(std::size_t& size) const {
        size = size_ - pos_;
        return data_ + pos_;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

}  // namespace trel::fuzz
