// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/ansi_text.h"

#include <cerrno>
#include <iconv.h>
#include <stdexcept>

namespace orvane {
namespace {

// One iconv conversion descriptor, closed when done.
class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {
        if (cd_ == reinterpret_cast<iconv_t>(-1))
            throw std::runtime_error(std::string("iconv cannot convert from ") + from + " to " +
                                     to);
    }
    ~Converter() { iconv_close(cd_); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Converts as much of in as possible into out. Returns false when it stops
    // at a character it cannot convert (in then points at that character).
    bool Convert(const char*& in, std::size_t& inLeft, std::string& out) {
        char buffer[256];
        while (inLeft > 0) {
            char* dst = buffer;
            std::size_t dstLeft = sizeof buffer;
            char* src = const_cast<char*>(in);
            const std::size_t rc = iconv(cd_, &src, &inLeft, &dst, &dstLeft);
            const int err = errno;
            in = src;
            out.append(buffer, dst);
            if (rc == static_cast<std::size_t>(-1) && err != E2BIG) {
                iconv(cd_, nullptr, nullptr, nullptr, nullptr); // reset the shift state
                return false;
            }
        }
        return true;
    }

private:
    iconv_t cd_;
};

// The length of the UTF-8 sequence that starts with lead, 1 for a stray byte.
std::size_t Utf8SequenceLength(unsigned char lead, std::size_t left) {
    std::size_t n = 1;
    if (lead >= 0xF0 && lead <= 0xF4)
        n = 4;
    else if (lead >= 0xE0)
        n = 3;
    else if (lead >= 0xC2 && lead <= 0xDF)
        n = 2;
    return n <= left ? n : left;
}

} // namespace

std::string Utf8ToAnsi(std::string_view utf8, std::size_t maxBytes) {
    Converter conv("WINDOWS-1252", "UTF-8");
    std::string out;
    const char* in = utf8.data();
    std::size_t left = utf8.size();
    while (!conv.Convert(in, left, out)) {
        // A character the code page lacks, or invalid UTF-8: one "?" and go on
        // after it. A sequence iconv refused as a whole is skipped as a whole.
        out.push_back('?');
        std::size_t skip = Utf8SequenceLength(static_cast<unsigned char>(*in), left);
        for (std::size_t i = 1; i < skip; ++i) {
            if ((static_cast<unsigned char>(in[i]) & 0xC0) != 0x80) {
                skip = i; // truncated sequence: resume at the next lead byte
                break;
            }
        }
        in += skip;
        left -= skip;
    }
    if (out.size() > maxBytes)
        out.resize(maxBytes);
    return out;
}

std::string AnsiToUtf8(std::string_view ansi) {
    Converter conv("UTF-8", "WINDOWS-1252");
    std::string out;
    const char* in = ansi.data();
    std::size_t left = ansi.size();
    while (!conv.Convert(in, left, out)) {
        out.push_back('?');
        ++in;
        --left;
    }
    return out;
}

namespace {

constexpr unsigned char kUndefinedBytes[] = {0x81, 0x8D, 0x8F, 0x90, 0x9D};

bool IsUndefinedByte(unsigned char b) {
    for (unsigned char u : kUndefinedBytes)
        if (b == u)
            return true;
    return false;
}

} // namespace

std::string AnsiToUtf8Exact(std::string_view ansi) {
    std::string out;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= ansi.size(); ++i) {
        if (i < ansi.size() && !IsUndefinedByte(static_cast<unsigned char>(ansi[i])))
            continue;
        out += AnsiToUtf8(ansi.substr(start, i - start));
        if (i < ansi.size()) { // U+0080..U+009F in UTF-8: C2 and the byte itself
            out.push_back(static_cast<char>(0xC2));
            out.push_back(ansi[i]);
        }
        start = i + 1;
    }
    return out;
}

std::optional<std::string> Utf8ToAnsiExact(std::string_view utf8, std::string* offending) {
    // Usually the whole text converts and reads back the same.
    std::string whole;
    std::size_t start = 0;
    for (std::size_t i = 0; i + 1 <= utf8.size(); ++i) {
        if (static_cast<unsigned char>(utf8[i]) == 0xC2 && i + 1 < utf8.size() &&
            IsUndefinedByte(static_cast<unsigned char>(utf8[i + 1]))) {
            whole += Utf8ToAnsi(utf8.substr(start, i - start));
            whole.push_back(utf8[i + 1]);
            start = i + 2;
            ++i;
        }
    }
    whole += Utf8ToAnsi(utf8.substr(start));
    if (AnsiToUtf8Exact(whole) == utf8)
        return whole;

    std::string out;
    std::size_t i = 0;
    while (i < utf8.size()) {
        std::size_t n = Utf8SequenceLength(static_cast<unsigned char>(utf8[i]), utf8.size() - i);
        const std::string_view one = utf8.substr(i, n);
        if (n == 2 && static_cast<unsigned char>(one[0]) == 0xC2 &&
            IsUndefinedByte(static_cast<unsigned char>(one[1]))) {
            out.push_back(one[1]);
        } else {
            // One character at a time, so that a "?" of the conversion can be
            // told from a "?" of the text.
            const std::string converted = Utf8ToAnsi(one);
            if (converted.size() != 1 || (converted == "?" && one != "?")) {
                if (offending)
                    *offending = std::string(one);
                return std::nullopt;
            }
            out += converted;
        }
        i += n;
    }
    return out;
}

} // namespace orvane
