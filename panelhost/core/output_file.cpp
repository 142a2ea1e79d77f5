#include "panelhost/core/output_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "panelhost/core/system.h"

namespace fs = std::filesystem;

namespace panelhost {

namespace {

// The file a path ends at once its symbolic links are followed (a link
// whose target does not exist yet ends at that name). Empty after too many
// links, as the system says for a loop.
std::string follow_links(const std::string& path) {
    fs::path p = path;
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(p, ec)))
            return p.string();
        fs::path next = fs::read_symlink(p, ec);
        if (ec)
            return p.string();
        p = next.is_absolute() ? next : p.parent_path() / next;
    }
    return "";
}

// Opens a new temporary file beside `target`, never one already there.
std::FILE* open_temp(const std::string& target, std::string* temp) {
    const std::string base = target + ".partial-" + std::to_string(sys::process_id());
    for (int n = 0; n < 100; ++n) {
        *temp = n == 0 ? base : base + "-" + std::to_string(n);
#if defined(_WIN32)
        std::error_code ec;
        if (fs::exists(*temp, ec))
            continue;
        std::FILE* f = std::fopen(temp->c_str(), "wb");
#else
        std::FILE* f = std::fopen(temp->c_str(), "wbx");
#endif
        if (f != nullptr || errno != EEXIST)
            return f;
    }
    errno = EEXIST;
    return nullptr;
}

}  // namespace

OutputFile::~OutputFile() { abandon(); }

std::string OutputFile::why(const char* what) const {
    std::string name = path_ == "-" ? std::string("standard output") : path_;
    return name + ": " + what + (error_ != 0 ? std::string(": ") + std::strerror(error_) : std::string());
}

bool OutputFile::open(const std::string& path, std::string* error) {
    abandon();
    path_ = path;
    failed_ = false;
    error_ = 0;
    if (path.empty()) {
        *error = "an output needs a file name (\"-\" for standard output)";
        return false;
    }
    if (path == "-") {
        sys::binary_stdout();
        f_ = stdout;
        in_place_ = true;
        return true;
    }
    target_ = follow_links(path);
    if (target_.empty()) {
        error_ = ELOOP;
        *error = why("cannot write");
        return false;
    }
    std::error_code ec;
    fs::file_status st = fs::status(target_, ec);
    const fs::file_type type = st.type();
    if (type == fs::file_type::fifo || type == fs::file_type::character) {
        in_place_ = true;
        f_ = std::fopen(target_.c_str(), "wb");
    } else if (type == fs::file_type::regular || type == fs::file_type::not_found) {
        in_place_ = false;
        f_ = open_temp(target_, &temp_);
        if (f_ != nullptr)
            stop_id_ = sys::remove_on_stop(fs::absolute(temp_, ec).string());
        if (f_ != nullptr && type == fs::file_type::regular)
            fs::permissions(temp_, st.permissions(), ec);   // a replaced file keeps its permissions
    } else {
        const char* kind = type == fs::file_type::directory ? "is a folder" : "is not a file panelhost can write";
        *error = path + ": " + kind + "; name a file to write (or \"-\" for standard output where it is offered)";
        return false;
    }
    if (f_ == nullptr) {
        error_ = errno;
        temp_.clear();
        *error = why("cannot write");
        return false;
    }
    return true;
}

bool OutputFile::write(const void* data, std::size_t bytes) {
    if (failed_ || f_ == nullptr)
        return false;
    if (bytes > 0 && std::fwrite(data, 1, bytes, f_) != bytes) {
        failed_ = true;
        error_ = errno;
    }
    return !failed_;
}

bool OutputFile::commit(std::string* error) {
    if (f_ == nullptr) {
        *error = why("cannot write: not open");
        return false;
    }
    if (!failed_ && (std::fflush(f_) != 0 || std::ferror(f_) != 0)) {
        failed_ = true;
        error_ = errno;
    }
    if (f_ != stdout) {
        if (std::fclose(f_) != 0 && !failed_) {
            failed_ = true;
            error_ = errno;
        }
    }
    f_ = nullptr;
    if (!failed_ && !temp_.empty() && !sys::replace_file(temp_, target_)) {
        failed_ = true;
        error_ = errno;
    }
    if (failed_) {
        *error = why("cannot write");
        abandon();
        return false;
    }
    temp_.clear();
    sys::forget_on_stop(stop_id_);
    stop_id_ = -1;
    return true;
}

void OutputFile::abandon() {
    if (f_ != nullptr && f_ != stdout)
        std::fclose(f_);
    f_ = nullptr;
    if (!temp_.empty())
        std::remove(temp_.c_str());
    temp_.clear();
    sys::forget_on_stop(stop_id_);
    stop_id_ = -1;
}

bool write_output(const std::string& path, const std::string& bytes, std::string* error) {
    OutputFile out;
    if (!out.open(path, error))
        return false;
    if (!out.write(bytes)) {
        // Said here: a failed write would otherwise leave *error empty.
        *error = out.failure();
        out.abandon();
        return false;
    }
    return out.commit(error);
}

std::string output_clash(const std::vector<NamedPath>& inputs, const std::vector<NamedPath>& outputs) {
    auto same = [](const std::string& a, const std::string& b) {
        if (a.empty() || b.empty())
            return false;
        if (a == b)
            return true;
        if (a == "-" || b == "-")
            return false;
        std::error_code ec;
        if (fs::equivalent(a, b, ec))
            return true;
        // Names not yet taken: the same place once links and dots are resolved.
        fs::path ca = fs::weakly_canonical(a, ec);
        if (ec)
            return false;
        fs::path cb = fs::weakly_canonical(b, ec);
        return !ec && ca == cb;
    };
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        const NamedPath& out = outputs[i];
        for (const NamedPath& in : inputs)
            if (same(out.path, in.path))
                return out.path + ": " + out.what + " would overwrite " + in.what + "; choose another file name";
        for (std::size_t k = 0; k < i; ++k)
            if (same(out.path, outputs[k].path))
                return out.path + ": " + outputs[k].what + " and " + out.what + " name the same file; choose two names";
    }
    return "";
}

}  // namespace panelhost
