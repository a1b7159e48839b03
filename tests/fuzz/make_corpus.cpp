// Writes the seed corpus of every fuzz target: files made by Vormix's own writers (setup,
// history, last directories, tree cache), the mount tables of the fixtures, terminal
// key sequences of the measured key table as key decoder scripts, and damaged variants
// of each. The fuzz runs start from these seeds.
//
//   make_fuzz_corpus <tests/fixtures> <tests/fuzz/corpus>
#include <fuzzer/FuzzedDataProvider.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "../support/key_notation.h"
#include "config/last_dirs.h"
#include "config/setup_file.h"
#include "config/setup_record.h"
#include "platform/key_decoder.h"
#include "tree/tree_cache.h"
#include "tree/tree_node.h"
#include "tree/tree_scan.h"
#include "ui/colors.h"
#include "ui/history.h"

namespace fs = std::filesystem;

namespace {

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "make_fuzz_corpus: %s\n", what.c_str());
    std::exit(1);
}

std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) fail("cannot read " + p.string());
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_seed(const fs::path& dir, const std::string& name, std::string_view bytes) {
    fs::create_directories(dir);
    std::ofstream out(dir / name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) fail("cannot write " + (dir / name).string());
}

// ---- key decoder scripts -----------------------------------------------------------------

// One read of a script: its bytes (at most 64), the time since the previous read and
// whether a query is outstanding.
struct Read {
    std::string bytes;
    int gap_ms = 0;
    bool query = false;
};

struct Script {
    vx::TermKind kind = vx::TermKind::Xterm;
    bool erase_del = true;  // erase byte 0x7F, else 0x08
    int esc_delay_ms = 25;
    std::vector<Read> reads;

    // Splits longer bytes into reads of 64 at the same instant.
    void add(std::string_view bytes, int gap_ms, bool query = false) {
        do {
            reads.push_back({std::string(bytes.substr(0, 64)), gap_ms, query});
            bytes.remove_prefix(std::min<std::size_t>(bytes.size(), 64));
            gap_ms = 0;
        } while (!bytes.empty());
    }
};

// The input the key decoder target reads as `s`: the data provider takes the read bytes
// from the front and the numbers from the back, each integer's first byte the highest.
std::string encode(const Script& s) {
    std::string front, back;  // back in the order it is consumed
    const auto number = [&back](unsigned value, int bytes) {
        for (int i = bytes - 1; i >= 0; --i) back += static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    number(static_cast<unsigned>(s.kind), 1);
    number(s.erase_del ? 1 : 0, 1);
    number(static_cast<unsigned>(s.esc_delay_ms - 1), 2);
    for (const Read& r : s.reads) {
        number(static_cast<unsigned>(r.bytes.size()), 1);
        number(static_cast<unsigned>(r.gap_ms), 2);
        number(r.query ? 1 : 0, 1);
        front += r.bytes;
    }
    std::string data = front + std::string(back.rbegin(), back.rend());

    // Read it back the way the target does, so a change there cannot go unnoticed.
    FuzzedDataProvider in(reinterpret_cast<const std::uint8_t*>(data.data()), data.size());
    bool same = in.ConsumeIntegralInRange<int>(0, 2) == static_cast<int>(s.kind) &&
                in.ConsumeBool() == s.erase_del &&
                in.ConsumeIntegralInRange<int>(1, 600) == s.esc_delay_ms;
    for (const Read& r : s.reads) {
        same = same && in.ConsumeIntegralInRange<std::size_t>(0, 64) == r.bytes.size() &&
               in.ConsumeIntegralInRange<int>(0, 3000) == r.gap_ms && in.ConsumeBool() == r.query &&
               in.ConsumeBytesAsString(r.bytes.size()) == r.bytes;
    }
    if (!same || in.remaining_bytes() != 0) fail("a key script does not read back");
    return data;
}

using vx::test::unescape;

void key_decoder_seeds(const fs::path& fixtures, const fs::path& dir) {
    // Every terminal of the measured table: its rows one read each, a few ms apart, and
    // every third row after a pause longer than the Esc delay.
    std::map<std::string, Script> by_source;
    std::istringstream lines(read_file(fixtures / "terminal-keys.tsv"));
    for (std::string line; std::getline(lines, line);) {
        if (line.empty() || line[0] == '#' || line.starts_with("source\t")) continue;
        const auto t1 = line.find('\t'), t2 = line.find('\t', t1 + 1), t3 = line.find('\t', t2 + 1);
        if (t3 == std::string::npos) fail("bad key table row: " + line);
        Script& s = by_source[line.substr(0, t1)];
        const std::string bytes = unescape(line.substr(t2 + 1, t3 - t2 - 1));
        if (!bytes.empty()) s.add(bytes, s.reads.size() % 3 == 2 ? 40 : 3);
    }
    if (by_source.size() < 2) fail("no rows in the key table");
    for (const auto& [source, script] : by_source) write_seed(dir, "table-" + source, encode(script));

    Script linux_console{vx::TermKind::Linux, true, 25, {}};
    for (const char* k : {"\x1b[[A", "\x1b[[E", "\x1b[25~", "\x1b[34~", "\x1b\t", "\x1bOl", "\x1bOS", "\x1bOR",
                          "\x1bOM", "\x1b[1~", "\x1b" "a"})
        linux_console.add(k, 5);
    write_seed(dir, "linux-console", encode(linux_console));

    Script rxvt{vx::TermKind::Rxvt, false, 25, {}};
    for (const char* k : {"\x1b[11^", "\x1b[3$", "\x1b[5@", "\x1b[7~", "\x1b[a", "\x1bOd", "\x1b\x1b[A",
                          "\x1b[Z", "\x08", "\x7f"})
        rxvt.add(k, 5);
    write_seed(dir, "rxvt", encode(rxvt));

    // Replies while a query is out, the same bytes without one, and an Esc held before a reply.
    Script replies;
    for (const bool q : {true, false}) {
        replies.add("\x1b[?1;2c\x1b[>84;0;0c", 2, q);
        replies.add("\x1b[12;40R\x1b[8;120;40t", 2, q);
        replies.add("\x1b\x1bP>|tmux 3.3a\x1b\\", 2, q);
        replies.add("\x1b]11;rgb:0000/0000/0000\x07", 2, q);
    }
    write_seed(dir, "replies", encode(replies));

    // tmux passes an end marker inside the pasted text; keys typed in the quiet period.
    Script paste;
    paste.add("\x1b[200~line one\r\nline two\x1b[201~", 1);
    paste.add("tail\x1b[201~", 10);
    paste.add("\x1b[A", 30);
    paste.add("\x1b[200~no end marker", 100);
    paste.add("x", 2500);
    write_seed(dir, "paste", encode(paste));

    // Mouse reports, SGR and legacy, cut across reads.
    Script mouse;
    mouse.add("\x1b[<0;10;5M\x1b[<0;10;5m\x1b[<64;12;6M", 3);
    mouse.add("\x1b[<35;3", 3);
    mouse.add("0;9M\x1b[M *%\x1b[M#", 3);
    mouse.add("\x98H\x1b[I\x1b[O", 3);
    write_seed(dir, "mouse-focus", encode(mouse));

    // A lone Esc, Esc and a key in the next read before and after the delay, and a
    // sequence whose rest comes late.
    Script esc{vx::TermKind::Xterm, true, 100, {}};
    esc.add("\x1b", 0);
    esc.add("a", 50);
    esc.add("\x1b", 200);
    esc.add("a", 150);
    esc.add("\x1b[", 200);
    esc.add("1;5A", 400);
    esc.add("\x1b[1;", 200);
    esc.add("5", 700);
    write_seed(dir, "esc-timing", encode(esc));

    // UTF-8 characters cut across reads, invalid starts and stray continuation bytes.
    Script utf8;
    utf8.add("\xc3", 1);
    utf8.add("\xbc\xe2\x82", 1);
    utf8.add("\xac\xf0\x9f\x98", 1);
    utf8.add("\x80\xf0\x8d\xc8", 20);
    utf8.add("\x8d\xe2\xc3\xbc\x80\xff\x1b\xc3", 30);
    utf8.add("\xa4", 5);
    write_seed(dir, "utf8-cut", encode(utf8));
}

// ---- files of Vormix's own writers ---------------------------------------------------------

// A fresh directory under $TMPDIR, removed with everything in it at the end.
struct ScratchDir {
    fs::path path;
    ScratchDir() {
        std::string t = (fs::temp_directory_path() / "vx-corpus-XXXXXX").string();
        if (!::mkdtemp(t.data())) fail("mkdtemp");
        path = t;
    }
    ~ScratchDir() { fs::remove_all(path); }
};

void setup_seeds(const fs::path& dir) {
    const ScratchDir scratch;
    const std::string path = (scratch.path / "vormix.set").string();
    // The file's own path is one of its fields: keep the seeds the same on every machine.
    const auto saved = [&] {
        vx::SetupRecord r = vx::deserializeSetup(read_file(path));
        vx::setFieldText(r.setupPath, "/home/user/.config/vormix/vormix.set");
        return vx::serializeSetup(r);
    };

    // A first start: the file written from the built-in defaults.
    vx::resetSetup();
    vx::loadColourDefaults(0);
    if (!vx::loadSetup(path).saved) fail("cannot write a setup file");
    const std::string first = saved();
    write_seed(dir, "first-start", first);

    // Changed settings: the COMMANDER key layout, user keys, directories, a time zone.
    vx::SetupRecord& r = vx::setup();
    r.keyLayout = 1;
    r.tabWidth = 4;
    r.sortMode = 3;
    r.darkScreenMinutes = 10;
    vx::setFieldText(r.editorCommand, "vim !.!");
    vx::setFieldText(r.functionKeys1[0].comment, "Make");
    vx::setFieldText(r.functionKeys1[0].command, "make -j2");
    vx::setFieldText(r.directories1[0], "/home/user/src");
    vx::setFieldText(r.directories23[3], "/srv/data/\xc3\xa4rger");
    r.preferences[7] = 0;
    r.timeZone = -60;
    if (!vx::saveSetup(path)) fail("cannot write a setup file");
    const std::string changed = saved();
    write_seed(dir, "commander-layout", changed);

    // Damaged and old files.
    vx::SetupRecord old = vx::deserializeSetup(changed);
    vx::setFieldText(old.versionText, "6.3");
    write_seed(dir, "old-version", vx::serializeSetup(old));
    vx::SetupRecord wild = vx::deserializeSetup(changed);
    wild.tabWidth = 99;
    wild.screenMode = -1;
    wild.keyLayout = 7;
    wild.darkScreenMinutes = 30000;
    write_seed(dir, "out-of-range", vx::serializeSetup(wild));
    write_seed(dir, "truncated", first.substr(0, first.size() / 2));
    write_seed(dir, "too-long", changed + "trailing bytes");
}

void history_seeds(const fs::path& dir) {
    const vx::HistoryList dirs = {{"/home/user", 1}, {"/home/user/src/vormix", 1}, {"/srv/data", 2}};
    const vx::HistoryList commands = {{"make -j2", 0}, {"ls -l *.cpp | less", 0},
                                      {"echo \xc3\xa4\xc3\xb6\xc3\xbc \xe2\x82\xac", 0},
                                      {std::string(300, 'x'), 0}};
    const std::string a = vx::formatHistory(dirs), b = vx::formatHistory(commands);
    write_seed(dir, "directories", a);
    write_seed(dir, "commands", b);
    write_seed(dir, "cut-in-a-record", b.substr(0, b.size() - 5));
    std::string huge_length = a;
    huge_length[0] = '\xff';
    huge_length[1] = '\xff';
    write_seed(dir, "impossible-length", huge_length);
}

void last_dirs_seeds(const fs::path& dir) {
    write_seed(dir, "two-panels", vx::formatLastDirectories({"/home/user/src", "/tmp"}));
    write_seed(dir, "one-panel", vx::formatLastDirectories({"/srv/data/\xc3\xa4rger", ""}));
    write_seed(dir, "no-line-feed", "/home/user\n/var/log");
    write_seed(dir, "overlong-line", "/" + std::string(vx::kLastDirectoryMaxBytes + 10, 'd') + "\n/tmp\n");
    write_seed(dir, "nul-inside", std::string("/ho\0me\n/tmp\n", 12));
}

void tree_cache_seeds(const fs::path& dir) {
    // A real scan of a small directory tree, saved under a fixed mount point.
    const ScratchDir scratch;
    for (const char* d : {"src/platform", "src/ui/widgets", "docs", "n\xc3\xa4me with spaces/x", ".hidden"})
        fs::create_directories(scratch.path / d);
    struct stat st {};
    if (::stat(scratch.path.c_str(), &st) != 0) fail("stat");
    vx::TreeNode root;
    root.name = scratch.path.string();
    const vx::ScanResult scan = vx::scan_directory(root, root.name, {st.st_dev, true, 0}, {});
    if (scan.directories < 8) fail("the scan found too little");
    root.name = "/mnt/data";
    const std::string file = (scratch.path / "tree").string();
    if (vx::write_tree_file(file, root) != vx::CacheWrite::written) fail("cannot write a tree cache");
    const std::string good = read_file(file);
    write_seed(dir, "scanned", good);

    // One record per damage the reader refuses.
    write_seed(dir, "cut-in-a-record", good.substr(0, good.size() - 3));
    write_seed(dir, "bytes-after-the-end", good + "x");
    std::string jump = good;
    const std::size_t second = 4 + static_cast<unsigned char>(good[0]);  // the root's record ends
    jump[second + 2] = 5;  // a level two below its predecessor
    write_seed(dir, "level-jump", jump);
    std::string slash = good;
    slash[second + 4] = '/';
    write_seed(dir, "slash-in-a-name", slash);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) fail("usage: make_fuzz_corpus <fixtures dir> <corpus dir>");
    const fs::path fixtures = argv[1], corpus = argv[2];
    key_decoder_seeds(fixtures, corpus / "fuzz_key_decoder");
    for (const auto& e : fs::directory_iterator(fixtures / "mountinfo"))
        write_seed(corpus / "fuzz_mountinfo", e.path().filename().string(), read_file(e.path()));
    const std::string mounts = read_file(fixtures / "mountinfo" / "desktop.txt");
    write_seed(corpus / "fuzz_mountinfo", "cut-mid-line", mounts.substr(0, mounts.size() / 2 + 7));
    write_seed(corpus / "fuzz_mountinfo", "escapes-and-no-separator",
               "36 29 8:2 / /mnt/my\\040disk rw,relatime shared:1 - ext4 /dev/sda2 rw\n"
               "37 29 8:3 / /media/usb\\134stick rw - vfat /dev/sdb1 rw\n"
               "38 29 8:4 / /mnt/x rw shared:2 ext4 /dev/sda4 rw\n"
               "39 29 0:45 / /run/user/1000/doc rw - fuse.portal portal rw\n");
    setup_seeds(corpus / "fuzz_setup_file");
    history_seeds(corpus / "fuzz_history_file");
    last_dirs_seeds(corpus / "fuzz_last_dirs");
    tree_cache_seeds(corpus / "fuzz_tree_cache");
    return 0;
}
