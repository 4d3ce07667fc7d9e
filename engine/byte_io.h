// Little-endian field readers and writers for the engine's binary files.
// The reader never trusts a count or a length beyond the bytes that remain.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace zq {

struct FormatError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class ByteReader {
public:
    explicit ByteReader(std::string_view data) : data_(data) {}

    bool AtEnd() const { return pos_ == data_.size(); }
    size_t Remaining() const { return data_.size() - pos_; }

    uint8_t Byte() { return static_cast<uint8_t>(*Take(1)); }
    int32_t Int32() {
        const unsigned char* p = reinterpret_cast<const unsigned char*>(Take(4));
        return static_cast<int32_t>(uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 |
                                    uint32_t{p[3]} << 24);
    }
    double Double() {
        const unsigned char* p = reinterpret_cast<const unsigned char*>(Take(8));
        uint64_t bits = 0;
        for (int i = 7; i >= 0; --i) bits = bits << 8 | p[i];
        double value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    // A count of items each at least `minItemBytes` long: a negative count or
    // one the remaining bytes cannot hold is a format error.
    uint32_t Count(size_t minItemBytes) {
        int32_t n = Int32();
        if (n < 0 || static_cast<uint64_t>(n) * minItemBytes > Remaining()) throw FormatError("bad count");
        return static_cast<uint32_t>(n);
    }
    void String(std::string& out) {
        int32_t n = Int32();
        if (n < 0) throw FormatError("bad length");
        out.assign(Take(static_cast<size_t>(n)), static_cast<size_t>(n));
    }

private:
    const char* Take(size_t n) {
        if (n > Remaining()) throw FormatError("truncated");
        const char* p = data_.data() + pos_;
        pos_ += n;
        return p;
    }
    std::string_view data_;
    size_t pos_ = 0;
};

// Writes fields through a FileWriter, gathered in a small buffer of its own
// so that each field costs a copy, not a call; the first failure sticks.
// Finish() hands over what is left.
class ByteWriter {
public:
    explicit ByteWriter(platform::FileWriter& file)
        : file_(file), buffer_(std::make_unique_for_overwrite<char[]>(kBuffer)) {}
    ByteWriter(const ByteWriter&) = delete;
    ByteWriter& operator=(const ByteWriter&) = delete;

    void Byte(uint8_t v) { Put(&v, 1); }
    void Int32(int32_t v) {
        uint32_t u = static_cast<uint32_t>(v);
        unsigned char b[4] = {static_cast<unsigned char>(u), static_cast<unsigned char>(u >> 8),
                              static_cast<unsigned char>(u >> 16), static_cast<unsigned char>(u >> 24)};
        Put(b, 4);
    }
    void Double(double v) {
        uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        unsigned char b[8];
        for (int i = 0; i < 8; ++i) b[i] = static_cast<unsigned char>(bits >> (8 * i));
        Put(b, 8);
    }
    void String(std::string_view s) {
        Int32(static_cast<int32_t>(s.size()));
        Put(s.data(), s.size());
    }
    uint64_t Written() const { return written_; }
    bool Finish() {
        Drain();
        return ok_;
    }

private:
    static constexpr size_t kBuffer = 64 * 1024;
    void Put(const void* p, size_t n) {
        written_ += n;
        if (used_ + n > kBuffer) {
            Drain();
            if (n > kBuffer) {
                if (ok_ && !file_.Write(p, n)) ok_ = false;
                return;
            }
        }
        std::memcpy(buffer_.get() + used_, p, n);
        used_ += n;
    }
    void Drain() {
        if (used_ > 0 && ok_ && !file_.Write(buffer_.get(), used_)) ok_ = false;
        used_ = 0;
    }
    platform::FileWriter& file_;
    uint64_t written_ = 0;
    size_t used_ = 0;
    bool ok_ = true;
    std::unique_ptr<char[]> buffer_;
};

}  // namespace zq
