#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/platform.h"
#include "platform/posix/posix_host.h"

namespace {

struct HostWindow {
    std::string title;
    std::string class_name;
};

std::uint32_t clock_ms = 0;
std::vector<std::unique_ptr<HostWindow>> windows;
std::string root = ".";
std::function<void(const platform::posix::PlayReport&)> play_listener;

bool is_regular(const std::string& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The entry of `dir` whose name matches `name` ignoring letter case, as the
// Windows file system would find it; exact matches win.
std::string find_entry(const std::string& dir, const std::string& name) {
    struct stat st {};
    if (::stat((dir + "/" + name).c_str(), &st) == 0)
        return name;
    std::string found;
    if (DIR* d = ::opendir(dir.c_str())) {
        while (dirent* e = ::readdir(d)) {
            if (::strcasecmp(e->d_name, name.c_str()) == 0) {
                found = e->d_name;
                break;
            }
        }
        ::closedir(d);
    }
    return found;
}

}  // namespace

namespace platform::posix {

void set_time_ms(std::uint32_t ms) { clock_ms = ms; }
std::uint32_t get_time_ms() { return clock_ms; }

void* add_window(const std::string& title, const std::string& class_name) {
    windows.push_back(std::make_unique<HostWindow>(HostWindow{title, class_name}));
    return windows.back().get();
}

void clear_windows() { windows.clear(); }

void set_play_listener(std::function<void(const PlayReport&)> listener) { play_listener = std::move(listener); }

void report_play(const PlayReport& report) {
    if (play_listener)
        play_listener(report);
}

void set_sim_root(const std::string& dir) { root = dir.empty() ? "." : dir; }
const std::string& sim_root() { return root; }

std::string exact_path(const char* module_path) {
    if (module_path == nullptr || *module_path == '\0')
        return {};
    std::string dir = (*module_path == '\\' || *module_path == '/') ? std::string() : root;
    const char* part = module_path;
    while (*part != '\0') {
        const char* end = part;
        while (*end != '\0' && *end != '\\' && *end != '/')
            ++end;
        const std::size_t n = static_cast<std::size_t>(end - part);
        if (n > 0 && !(n == 1 && *part == '.')) {
            dir += '/';
            dir.append(part, n);
        }
        part = *end != '\0' ? end + 1 : end;
    }
    return dir.empty() ? std::string("/") : dir;
}

namespace {
// resolve_path(), with what stat() said of the file when it was found as
// spelt (`found` left zero when it was found by letter case, or not at all).
std::string resolve(const char* module_path, struct stat& found) {
    if (module_path == nullptr || *module_path == '\0')
        return {};
    // Spelt as it is on disk, as nearly every path is: one look instead of
    // one for each folder on the way.
    std::string exact = exact_path(module_path);
    if (::stat(exact.c_str(), &found) == 0)
        return exact;
    found = {};
    std::string path = module_path;
    for (char& c : path)
        if (c == '\\')
            c = '/';
    std::string dir = path[0] == '/' ? std::string("/") : root;
    std::size_t pos = 0;
    while (pos <= path.size()) {
        std::size_t slash = path.find('/', pos);
        std::string part = path.substr(pos, slash == std::string::npos ? std::string::npos : slash - pos);
        pos = slash == std::string::npos ? path.size() + 1 : slash + 1;
        if (part.empty() || part == ".")
            continue;
        std::string entry = part == ".." ? part : find_entry(dir, part);
        if (entry.empty())
            return {};
        dir = dir == "/" ? "/" + entry : dir + "/" + entry;
    }
    return dir;
}
}  // namespace

std::string resolve_path(const char* module_path) {
    struct stat st {};
    return resolve(module_path, st);
}

}  // namespace platform::posix

namespace platform {

std::uint32_t time_ms() { return clock_ms; }

void* find_window(const char* class_name, const char* title) {
    for (const auto& w : windows) {
        if (class_name != nullptr && w->class_name != class_name)
            continue;
        if (title != nullptr && w->title != title)
            continue;
        return w.get();
    }
    return nullptr;
}

bool file_exists(const char* path) {
    struct stat st {};
    const std::string p = posix::resolve(path, st);
    return !p.empty() && (st.st_mode != 0 ? S_ISREG(st.st_mode) : is_regular(p));
}

int format_int_v(char* out, std::size_t cap, const char* format, std::va_list args) {
    // The system's integer formatter reads a conversion as
    //   %[-][#][0][width][.precision][l|h]type   type: c C d i u x X s S
    // each flag at most once and in that order, with "%%" a percent sign and
    // no floating point. Anything else is not a conversion: the percent sign
    // and what was read of the conversion are dropped and printing goes on at
    // the character that did not fit ("%+2d" prints "+2d"). It writes at most
    // 1024 characters. Width and precision read their first four digits.
    // Written by hand rather than through the C formatter: the gauges format
    // their readouts every frame.
    // What does not fit the caller's buffer is cut, so the text is written
    // straight into it up to the smaller of the two limits.
    if (cap == 0)
        return 0;
    std::size_t len = 0;
    const std::size_t limit = std::min<std::size_t>(1024, cap - 1);
    // Pieces are a few characters long: copied a character at a time, with
    // no call into the C library for each.
    auto put = [&](const char* text, std::size_t n) {
        n = std::min(n, limit - len);
        for (std::size_t i = 0; i < n; ++i)
            out[len + i] = text[i];
        len += n;
    };
    auto pad = [&](char c, std::size_t n) {
        n = std::min(n, limit - len);
        for (std::size_t i = 0; i < n; ++i)
            out[len + i] = c;
        len += n;
    };
    for (const char* f = format; *f != '\0' && len < limit;) {
        if (*f != '%') {
            const char* run = f;
            while (*f != '\0' && *f != '%')
                ++f;
            put(run, static_cast<std::size_t>(f - run));
            continue;
        }
        ++f;
        if (*f == '%') {
            put(f++, 1);
            continue;
        }
        const char* p = f;
        // The readouts' own conversion, "%d" with at most a zero flag and a
        // one-digit width, written without the general reading below.
        {
            const char* q = p;
            const bool zeros_first = *q == '0';
            if (zeros_first)
                ++q;
            std::size_t wide = 0;
            if (*q >= '1' && *q <= '9')
                wide = static_cast<std::size_t>(*q++ - '0');
            if (*q == 'd') {
                const int v = va_arg(args, int);
                unsigned magnitude = v < 0 ? 0u - static_cast<unsigned>(v) : static_cast<unsigned>(v);
                char digits[10];
                std::size_t n = 0;
                do {
                    digits[sizeof digits - ++n] = static_cast<char>('0' + magnitude % 10);
                    magnitude /= 10;
                } while (magnitude != 0);
                const std::size_t total = n + (v < 0 ? 1 : 0);
                const std::size_t fill = wide > total ? wide - total : 0;
                if (!zeros_first)
                    pad(' ', fill);
                if (v < 0)
                    put("-", 1);
                if (zeros_first)
                    pad('0', fill);
                put(digits + sizeof digits - n, n);
                f = q + 1;
                continue;
            }
        }
        bool left = false, alt = false, zero = false;
        if (*p == '-')
            left = true, ++p;
        if (*p == '#')
            alt = true, ++p;
        if (*p == '0')
            zero = true, ++p;
        std::size_t width = 0;
        for (int digits = 0; *p >= '0' && *p <= '9'; ++p)
            if (++digits <= 4)
                width = width * 10 + static_cast<std::size_t>(*p - '0');
        long precision = -1;   // none
        if (*p == '.') {
            ++p;
            precision = 0;
            for (int digits = 0; *p >= '0' && *p <= '9'; ++p)
                if (++digits <= 4)
                    precision = precision * 10 + (*p - '0');
        }
        if (*p == 'l' || *p == 'h')
            ++p;
        // A piece: its sign or "0x", zeros, then its body, padded to the width.
        const char* prefix = "";
        std::size_t prefix_len = 0;
        std::size_t zeros = 0;
        char digits[16];
        const char* body = digits;
        std::size_t body_len = 0;
        bool number = false;
        switch (*p) {
        case 'c':
        case 'C':
            digits[0] = static_cast<char>(va_arg(args, int));
            body_len = 1;
            break;
        case 'd':
        case 'i':
        case 'u':
        case 'x':
        case 'X': {
            number = true;
            unsigned magnitude;
            if (*p == 'd' || *p == 'i') {
                int v = va_arg(args, int);
                magnitude = v < 0 ? 0u - static_cast<unsigned>(v) : static_cast<unsigned>(v);
                if (v < 0)
                    prefix = "-", prefix_len = 1;
            } else {
                magnitude = va_arg(args, unsigned);
                if (alt && magnitude != 0 && *p != 'u')
                    prefix = *p == 'x' ? "0x" : "0X", prefix_len = 2;
            }
            int base = *p == 'x' || *p == 'X' ? 16 : 10;
            body_len = static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, magnitude, base).ptr - digits);
            if (*p == 'X')
                for (std::size_t i = 0; i < body_len; ++i)
                    if (digits[i] >= 'a')
                        digits[i] = static_cast<char>(digits[i] - 'a' + 'A');
            if (precision == 0 && magnitude == 0)
                body_len = 0;
            if (precision > 0 && static_cast<std::size_t>(precision) > body_len)
                zeros = static_cast<std::size_t>(precision) - body_len;
            break;
        }
        case 's':
        case 'S': {
            const char* text = va_arg(args, const char*);
            body = text != nullptr ? text : "(null)";
            body_len = precision >= 0 ? ::strnlen(body, static_cast<std::size_t>(precision)) : std::strlen(body);
            break;
        }
        default:
            f = p;   // not a conversion: go on printing at the character that did not fit
            continue;
        }
        f = p + 1;
        std::size_t total = prefix_len + zeros + body_len;
        std::size_t fill = width > total ? width - total : 0;
        if (number && zero && !left && precision < 0) {
            zeros += fill;
            fill = 0;
        }
        if (!left)
            pad(' ', fill);
        put(prefix, prefix_len);
        pad('0', zeros);
        put(body, body_len);
        if (left)
            pad(' ', fill);
    }
    out[len] = '\0';
    return static_cast<int>(len);
}

}  // namespace platform
