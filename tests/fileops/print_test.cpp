// Printing files: which sink a port stands for, the port setting's repair, and the bytes
// that reach a file sink or a command's standard input, with the failures of each.
#include "fileops/print_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <string>

#include "config/setup_file.h"
#include "test_support.h"

namespace vx {
namespace {

// Bytes of every value, CR LF and NUL among them, `n` long.
std::string binary(std::size_t n) {
    std::string s(n, '\0');
    // The i / 251 term shifts the values after every 251 bytes, so the data does not repeat every
    // 256 bytes as i * 7 alone would: at i = 256, i * 7 gives 0 but the sum gives 1.
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7 + i / 251) & 0xff);
    return s;
}

// port_target reads variables through the given function; a non-empty VORMIX_LPTn for the port
// itself wins, file path or "|command" alike, otherwise port 1 prefers lp on PATH and falls back
// to /dev/usb/lp0, while ports 2 and 8 give /dev/lp1 and /dev/lp7.
TEST(PrintPort, TheSinkEachPortStandsFor) {
    test::TempDir tmp;
    const std::string with_lp = tmp.path() + "/bin";
    tmp.write("bin/lp", "#!/bin/sh\n");
    // The script must be executable for a PATH search to find it; the empty directory below holds
    // no lp at all.
    ASSERT_EQ(chmod((with_lp + "/lp").c_str(), 0755), 0);
    tmp.write("empty/README", "");

    struct Case {
        int port;
        std::map<std::string, std::string> env;
        const char* target;
        bool from_variable;
    };
    const std::string empty_path = tmp.path() + "/empty";
    const Case cases[] = {
        {1, {{"VORMIX_LPT1", "/tmp/out.prn"}, {"PATH", with_lp}}, "/tmp/out.prn", true},
        {1, {{"VORMIX_LPT1", "|lpr -P office"}}, "|lpr -P office", true},
        {1, {{"PATH", with_lp}}, "|lp", false},
        {1, {{"PATH", empty_path}}, "/dev/usb/lp0", false},
        {1, {{"VORMIX_LPT1", ""}, {"PATH", empty_path}}, "/dev/usb/lp0", false},  // empty: unset
        {2, {{"PATH", with_lp}}, "/dev/lp1", false},
        {8, {{"VORMIX_LPT1", "/x"}}, "/dev/lp7", false},
        {8, {{"VORMIX_LPT8", "|cat"}}, "|cat", true},
    };
    for (const Case& c : cases) {
        // Unset names give nullptr; the returned pointer stays valid because c.env outlives the
        // call.
        const PortTarget t = port_target(c.port, [&](const char* name) -> const char* {
            const auto it = c.env.find(name);
            return it == c.env.end() ? nullptr : it->second.c_str();
        });
        EXPECT_EQ(t.target, c.target) << c.port;
        EXPECT_EQ(t.from_variable, c.from_variable) << c.port;
    }
}

// checked_printer_port returns the port and stores the repaired value back; 300 still fits the
// int16 field, so it tests the range, not truncation.
TEST(PrintPort, ASettingOutsideOneToEightBecomesOne) {
    const struct {
        int setting, used;
    } cases[] = {{0, 1}, {9, 1}, {-3, 1}, {1, 1}, {5, 5}, {8, 8}, {300, 1}};
    for (const auto& c : cases) {
        setup().printerPort = static_cast<std::int16_t>(c.setting);
        EXPECT_EQ(checked_printer_port(), c.used) << c.setting;
        EXPECT_EQ(setup().printerPort, c.used) << c.setting;
    }
}

class PrintToFile : public ::testing::Test {
protected:
    test::TempDir tmp;
    // Declared after tmp because members are initialised in declaration order and this one needs
    // tmp's path.
    std::string sink_path = tmp / "printer";

    PrintReport print(const std::string& file, const std::function<bool()>& cancel = nullptr) {
        // true lets the sink create the file; a failed open returns a default report.
        std::unique_ptr<PrintSink> sink = PrintSink::open({sink_path, true});
        EXPECT_TRUE(sink);
        if (!sink) return {};
        PrintReport r = send_file(*sink, file, cancel);
        EXPECT_TRUE(sink->close());
        return r;
    }
};

TEST_F(PrintToFile, TheBytesArriveUnchangedFollowedByOneFormFeed) {
    // Sizes around 1,000 cover a partial, an exact and several transfers, and 0 must still yield
    // the lone form feed; the sink is appended to, so it is unlinked before each size.
    for (std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{999}, std::size_t{1000},
                             std::size_t{2500}, std::size_t{100000}}) {
        ::unlink(sink_path.c_str());
        const std::string bytes = binary(size);
        const std::string file = tmp.write("f" + std::to_string(size), bytes);
        const PrintReport r = print(file);
        EXPECT_EQ(r.outcome, PrintOutcome::Done) << size;
        EXPECT_EQ(r.bytes, size);
        EXPECT_EQ(test::read_file(sink_path), bytes + "\f") << size;
    }
}

TEST_F(PrintToFile, ThePortIsAppendedToAndCancelStopsAfterATransfer) {
    tmp.write("printer", "earlier job\n");
    const std::string file = tmp.write("f", binary(2500));
    int asked = 0;
    // The cancel function is asked after each transfer; returning true on its first call stops
    // after 1,000 of the 2,500 bytes.
    const PrintReport r = print(file, [&] { return ++asked == 1; });
    EXPECT_EQ(r.outcome, PrintOutcome::Cancelled);
    EXPECT_EQ(asked, 1);
    // The first transfer of 1,000 bytes, then the form feed that ends every print.
    EXPECT_EQ(test::read_file(sink_path), "earlier job\n" + binary(1000) + "\f");
}

// A directory is told apart from a file that cannot be opened, and in every case the sink stays
// empty, without even the form feed.
TEST_F(PrintToFile, WhatIsNotAReadableFileSendsNothing) {
    ASSERT_EQ(mkdir((tmp / "dir").c_str(), 0755), 0);
    ASSERT_EQ(mkfifo((tmp / "fifo").c_str(), 0600), 0);
    const struct {
        std::string path;
        PrintOutcome outcome;
    } cases[] = {{tmp / "dir", PrintOutcome::NotAFile},
                 {tmp / "missing", PrintOutcome::OpenFailed},
                 {tmp / "fifo", PrintOutcome::OpenFailed}};  // never waits for a writer
    for (const auto& c : cases) {
        EXPECT_EQ(print(c.path).outcome, c.outcome) << c.path;
        EXPECT_EQ(test::read_file(sink_path), "") << c.path;
    }
}

TEST_F(PrintToFile, AFullDeviceIsAWriteFailure) {
    const std::string file = tmp.write("f", binary(2500));
    // /dev/full accepts the open but fails every write with ENOSPC, and the report counts none of
    // the bytes as sent.
    std::unique_ptr<PrintSink> sink = PrintSink::open({"/dev/full", true});
    ASSERT_TRUE(sink);
    const PrintReport r = send_file(*sink, file, nullptr);
    EXPECT_EQ(r.outcome, PrintOutcome::WriteFailed);
    EXPECT_EQ(r.error, ENOSPC);
    EXPECT_EQ(r.bytes, 0u);
}

TEST_F(PrintToFile, OnlyANamedPathIsCreated) {
    // With false the sink only opens a path that already exists and does not create it.
    EXPECT_FALSE(PrintSink::open({tmp / "no-device", false}));
    EXPECT_NE(access((tmp / "no-device").c_str(), F_OK), 0);
    EXPECT_TRUE(PrintSink::open({tmp / "new-file", true}));
    EXPECT_EQ(access((tmp / "new-file").c_str(), F_OK), 0);
    // A sink the user may not write to cannot be opened (checked as an ordinary user).
    const std::string locked = tmp.write("locked", "");
    ASSERT_EQ(chmod(locked.c_str(), 0444), 0);
    // Run as an ordinary user because a privileged process could write despite mode 0444.
    EXPECT_TRUE(test::run_unprivileged([&] { return PrintSink::open({locked, true}) == nullptr; }));
}

TEST(PrintToCommand, TheCommandReceivesTheBytesOnItsInput) {
    test::TempDir tmp;
    const std::string out = tmp / "received";
    const std::string file = tmp.write("f", binary(70000));  // more than a pipe holds
    std::unique_ptr<PrintSink> sink = PrintSink::open({"|cat > '" + out + "'", true});
    ASSERT_TRUE(sink);
    // close reports whether the command succeeded; the output file is read only after it returns
    // true.
    EXPECT_EQ(send_file(*sink, file, nullptr).outcome, PrintOutcome::Done);
    EXPECT_TRUE(sink->close());
    EXPECT_EQ(test::read_file(out), binary(70000) + "\f");
}

TEST(PrintToCommand, ACommandThatFailsOrStopsReadingIsAFailure) {
    test::TempDir tmp;
    const std::string file = tmp.write("f", binary(1 << 20));
    // Vormix must survive the broken pipe itself, whatever SIGPIPE was set to before.
    signal(SIGPIPE, SIG_DFL);

    // head exits after 10 bytes, so with 1 MiB to send a later write meets a pipe with no reader
    // and fails with EPIPE before everything is sent.
    std::unique_ptr<PrintSink> stops = PrintSink::open({"|head -c 10 > /dev/null", true});
    ASSERT_TRUE(stops);
    const PrintReport r = send_file(*stops, file, nullptr);
    EXPECT_EQ(r.outcome, PrintOutcome::WriteFailed);
    EXPECT_EQ(r.error, EPIPE);
    EXPECT_LT(r.bytes, 1u << 20);
    stops->close();

    // cat reads every byte, so sending succeeds, and only close sees the non-zero exit status.
    std::unique_ptr<PrintSink> fails = PrintSink::open({"|cat > /dev/null; exit 3", true});
    ASSERT_TRUE(fails);
    EXPECT_EQ(send_file(*fails, tmp.write("small", "abc"), nullptr).outcome, PrintOutcome::Done);
    EXPECT_FALSE(fails->close());  // the bytes went nowhere the user wanted

    // A command that received nothing still closes successfully, so close judges the exit status,
    // not the byte count.
    std::unique_ptr<PrintSink> ok = PrintSink::open({"|cat > /dev/null", true});
    ASSERT_TRUE(ok);
    EXPECT_TRUE(ok->close());
}

}  // namespace
}  // namespace vx
