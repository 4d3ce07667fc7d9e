// Little-endian field readers and writers for the engine's binary files.
// The reader never trusts a count or a length beyond the bytes that remain.
#pragma once

#include <cstdint>
#include <algorithm>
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

// Reads fields from bytes in memory, or from a file a window at a time, so
// that a large file is never held whole. Counts and lengths are checked
// against what the file's size leaves; a file that turns out shorter than
// its size said is truncated.
class ByteReader {
public:
    explicit ByteReader(std::string_view data) : data_(data), total_(data.size()) {}
    // The window holds at least the largest field (8 bytes).
    ByteReader(platform::FileReader& file, uint64_t size, size_t window = kWindow)
        : total_(size),
          file_(&file),
          window_(std::make_unique_for_overwrite<char[]>(std::max<size_t>(window, 8))),
          windowSize_(std::max<size_t>(window, 8)) {}

    bool AtEnd() const { return Remaining() == 0; }
    uint64_t Remaining() const { return total_ - (base_ + pos_); }

    uint8_t Byte() { return static_cast<uint8_t>(*Take(1)); }
    int32_t Int32() {
        const unsigned char* p = reinterpret_cast<const unsigned char*>(Take(4));
        return static_cast<int32_t>(uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 |
                                    uint32_t{p[3]} << 24);
    }
    int64_t Int64() {
        const unsigned char* p = reinterpret_cast<const unsigned char*>(Take(8));
        uint64_t bits = 0;
        for (int i = 7; i >= 0; --i) bits = bits << 8 | p[i];
        return static_cast<int64_t>(bits);
    }
    // Takes `mark` when the bytes ahead are it; else leaves them.
    bool TakeMark(std::string_view mark) {
        if (mark.size() > Remaining()) return false;
        if (mark.size() > data_.size() - pos_) Refill(mark.size());
        if (std::string_view(data_).substr(pos_, mark.size()) != mark) return false;
        pos_ += mark.size();
        return true;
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
        std::string_view text = StringView(out);
        if (text.data() != out.data()) out.assign(text);
    }
    // The next string without a copy where it can be had: the view holds
    // until `trailing` more bytes have been read, and no further. A string
    // that does not fit the window with them is read into `spill`, and the
    // view is of that.
    std::string_view StringView(std::string& spill, size_t trailing = 0) {
        int32_t n = Int32();
        if (n < 0) throw FormatError("bad length");
        const auto size = static_cast<size_t>(n);
        if (size > Remaining()) throw FormatError("truncated");
        if (!file_) return {Take(size), size};
        if (trailing <= windowSize_ && size <= windowSize_ - trailing) {
            // Fetched together, so that reading the trailing bytes does not
            // move the window under the view.
            const auto want = static_cast<size_t>(std::min<uint64_t>(size + trailing, Remaining()));
            if (want > data_.size() - pos_) Refill(want);
            return {Take(size), size};
        }
        // What the window holds, then the rest straight from the file.
        spill.resize(size);
        const size_t held = std::min(data_.size() - pos_, size);
        if (held > 0) std::memcpy(spill.data(), data_.data() + pos_, held);
        if (held == size) {
            pos_ += size;
            return spill;
        }
        base_ += data_.size();
        data_ = {};
        pos_ = 0;
        for (size_t done = held; done < size;) {
            const int64_t got = file_->Read(spill.data() + done, size - done);
            if (got <= 0) throw FormatError("truncated");
            done += static_cast<size_t>(got);
            base_ += static_cast<uint64_t>(got);
        }
        return spill;
    }

private:
    static constexpr size_t kWindow = 1 << 20;

    const char* Take(size_t n) {
        if (n > data_.size() - pos_) {
            if (n > Remaining()) throw FormatError("truncated");
            Refill(n);
        }
        const char* p = data_.data() + pos_;
        pos_ += n;
        return p;
    }
    // Keeps the unread bytes and reads on until `need` bytes are there.
    void Refill(size_t need) {
        if (!file_ || need > windowSize_) throw FormatError("truncated");
        const size_t held = data_.size() - pos_;
        // Nothing held yet: data_ may be empty, with no buffer behind it.
        if (held > 0) std::memmove(window_.get(), data_.data() + pos_, held);
        base_ += pos_;
        pos_ = 0;
        size_t have = held;
        const size_t want = static_cast<size_t>(std::min<uint64_t>(windowSize_, total_ - base_));
        while (have < need) {
            const int64_t got = file_->Read(window_.get() + have, want - have);
            if (got <= 0) throw FormatError("truncated");
            have += static_cast<size_t>(got);
        }
        data_ = std::string_view(window_.get(), have);
    }

    std::string_view data_;  // the bytes at hand: all of them, or the window's
    size_t pos_ = 0;         // in data_
    uint64_t base_ = 0;      // file offset of data_[0]
    uint64_t total_;
    platform::FileReader* file_ = nullptr;
    std::unique_ptr<char[]> window_;
    size_t windowSize_ = 0;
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
    void Int64(int64_t v) {
        const auto u = static_cast<uint64_t>(v);
        unsigned char b[8];
        for (int i = 0; i < 8; ++i) b[i] = static_cast<unsigned char>(u >> (8 * i));
        Put(b, 8);
    }
    void Raw(std::string_view bytes) { Put(bytes.data(), bytes.size()); }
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
