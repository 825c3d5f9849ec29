// gobpack: packs folders into a GOB archive.
//
//   gobpack -o OUT.gob [-t EXT]... [-x NAME]... DIR=PREFIX...
//
// Every file below DIR is stored under PREFIX, a backslash and its path
// relative to DIR, with backslashes. Files whose extension is given with -t
// are text authored in UTF-8: they are stored as UTF-16LE starting with the
// mark FF FE, which is how the game reads its text data. Every other file is
// stored as it is. Files or folders named with -x (and names starting with a
// point) are skipped. Entries are sorted by name, so the same input gives the
// same archive; two files whose names differ only in case are an error, since
// the game compares archive names ignoring case.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr size_t kNameSize = 260;
constexpr size_t kEntrySize = 268;

struct Entry {
    std::string name; // archive name
    fs::path source;
    bool text = false;
};

std::string lower(std::string s) {
    for (char& c : s) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return s;
}

bool readFile(const fs::path& p, std::string& out) {
    std::ifstream in(p, std::ios::binary);
    if (!in) {
        return false;
    }
    std::ostringstream s;
    s << in.rdbuf();
    out = s.str();
    return true;
}

void putLE16(std::string& out, uint32_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>((v >> 8) & 0xFF));
}

void putLE32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    }
}

// UTF-8 to UTF-16LE with the mark; false (with the byte offset) on text that
// is not UTF-8.
bool utf8ToUtf16(const std::string& in, std::string& out, size_t& badOffset) {
    out.assign("\xFF\xFE", 2);
    size_t i = 0;
    if (in.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        i = 3; // an editor's UTF-8 mark is not part of the text
    }
    const auto* s = reinterpret_cast<const unsigned char*>(in.data());
    while (i < in.size()) {
        const unsigned char b = s[i];
        uint32_t cp = 0, min = 0;
        size_t len = 0;
        if (b < 0x80) {
            cp = b, len = 1;
        } else if ((b & 0xE0) == 0xC0) {
            cp = b & 0x1F, len = 2, min = 0x80;
        } else if ((b & 0xF0) == 0xE0) {
            cp = b & 0x0F, len = 3, min = 0x800;
        } else if ((b & 0xF8) == 0xF0) {
            cp = b & 0x07, len = 4, min = 0x10000;
        } else {
            badOffset = i;
            return false;
        }
        if (i + len > in.size()) {
            badOffset = i;
            return false;
        }
        for (size_t k = 1; k < len; ++k) {
            if ((s[i + k] & 0xC0) != 0x80) {
                badOffset = i;
                return false;
            }
            cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            badOffset = i;
            return false;
        }
        if (cp >= 0x10000) {
            cp -= 0x10000;
            putLE16(out, 0xD800 + (cp >> 10));
            putLE16(out, 0xDC00 + (cp & 0x3FF));
        } else {
            putLE16(out, cp);
        }
        i += len;
    }
    return true;
}

int usage() {
    std::cerr << "usage: gobpack -o OUT.gob [-t EXT]... [-x NAME]... DIR=PREFIX...\n";
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    std::string output;
    std::set<std::string> textExtensions;
    std::set<std::string> excluded;
    std::vector<std::pair<fs::path, std::string>> roots;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if ((arg == "-o" || arg == "-t" || arg == "-x") && i + 1 < argc) {
            const std::string value = argv[++i];
            if (arg == "-o") {
                output = value;
            } else if (arg == "-t") {
                textExtensions.insert(lower(value[0] == '.' ? value.substr(1) : value));
            } else {
                excluded.insert(value);
            }
        } else if (arg.find('=') != std::string::npos && arg[0] != '-') {
            const size_t eq = arg.find('=');
            roots.emplace_back(arg.substr(0, eq), arg.substr(eq + 1));
        } else {
            return usage();
        }
    }
    if (output.empty() || roots.empty()) {
        return usage();
    }

    std::vector<Entry> entries;
    for (const auto& [dir, prefix] : roots) {
        if (!fs::is_directory(dir)) {
            continue; // a generated folder that no generator has filled yet
        }
        for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator(); ++it) {
            const std::string leaf = it->path().filename().string();
            if (leaf.empty() || leaf[0] == '.' || excluded.count(leaf)) {
                if (it->is_directory()) {
                    it.disable_recursion_pending();
                }
                continue;
            }
            if (!it->is_regular_file()) {
                continue;
            }
            std::string rel = fs::relative(it->path(), dir).generic_string();
            std::replace(rel.begin(), rel.end(), '/', '\\');
            Entry e;
            e.name = prefix.empty() ? rel : prefix + "\\" + rel;
            e.source = it->path();
            const std::string ext = it->path().extension().string();
            e.text = !ext.empty() && textExtensions.count(lower(ext.substr(1))) != 0;
            for (unsigned char c : e.name) {
                if (c < 0x20 || c >= 0x80) {
                    std::cerr << "gobpack: " << e.source << ": archive names must be plain ASCII\n";
                    return 1;
                }
            }
            if (e.name.size() >= kNameSize) {
                std::cerr << "gobpack: " << e.source << ": name longer than " << kNameSize - 1 << " bytes\n";
                return 1;
            }
            entries.push_back(std::move(e));
        }
    }
    if (entries.empty()) {
        std::cerr << "gobpack: nothing to pack (an archive needs at least one entry)\n";
        return 1;
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        const std::string la = lower(a.name), lb = lower(b.name);
        return la != lb ? la < lb : a.name < b.name;
    });
    for (size_t i = 1; i < entries.size(); ++i) {
        if (lower(entries[i].name) == lower(entries[i - 1].name)) {
            std::cerr << "gobpack: " << entries[i - 1].source << " and " << entries[i].source
                      << " have the same archive name " << entries[i].name << "\n";
            return 1;
        }
    }

    std::vector<std::string> blobs;
    blobs.reserve(entries.size());
    uint64_t offset = 8 + uint64_t(kEntrySize) * entries.size();
    std::string directory;
    for (const Entry& e : entries) {
        std::string bytes;
        if (!readFile(e.source, bytes)) {
            std::cerr << "gobpack: cannot read " << e.source << "\n";
            return 1;
        }
        if (e.text) {
            std::string wide;
            size_t bad = 0;
            if (!utf8ToUtf16(bytes, wide, bad)) {
                std::cerr << "gobpack: " << e.source << ": not UTF-8 at byte " << bad << "\n";
                return 1;
            }
            bytes = std::move(wide);
        }
        if (offset + bytes.size() > 0xFFFFFFFFull) {
            std::cerr << "gobpack: the archive would exceed 4 GiB\n";
            return 1;
        }
        putLE32(directory, static_cast<uint32_t>(offset));
        putLE32(directory, static_cast<uint32_t>(bytes.size()));
        std::string name = e.name;
        name.resize(kNameSize, '\0');
        directory += name;
        offset += bytes.size();
        blobs.push_back(std::move(bytes));
    }

    // Written beside the target and renamed over it, so a failed run never
    // leaves a half archive for the next build step.
    const fs::path target(output);
    const fs::path temp = target.string() + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        std::string header("GOB\0", 4);
        putLE32(header, static_cast<uint32_t>(entries.size()));
        out << header << directory;
        for (const std::string& b : blobs) {
            out << b;
        }
        out.flush();
        if (!out) {
            std::cerr << "gobpack: cannot write " << temp << "\n";
            return 1;
        }
    }
    std::error_code ec;
    fs::rename(temp, target, ec);
    if (ec) {
        std::cerr << "gobpack: cannot write " << target << ": " << ec.message() << "\n";
        return 1;
    }
    return 0;
}
