// zuredor-cli against units that try to hurt it: slow, endless, huge, badly
// framed, reset and misdirecting answers, text meant for the terminal, and the
// simulator's own faults. Every case has a deadline, an exit status, the words
// it must print and a ceiling on the child's memory; each table prints
// "case | time ms | exit | peak RSS MiB" and, with ZUREDOR_HOSTILE_TABLE set,
// appends the same lines to that file.

#include "support/cli_run.h"
#include "support/scripted_server.h"
#include "support/sim_process.h"
#include "support/test_ports.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

using TestSupport::CliRun;
using TestSupport::Reply;
using TestSupport::requestPath;
using TestSupport::ScriptedServer;
using TestSupport::withLength;

QString s(const char* text) {
    return QString::fromUtf8(text);
}

constexpr qint64 kMiB = 1024 * 1024;
constexpr qsizetype kReadCap = 8 * kMiB; // the clients' cap on one answer

#if defined(__SANITIZE_ADDRESS__)
// Shadow memory, red zones and the quarantine of freed blocks multiply what a buffer costs.
constexpr qint64 kSanitizerFactor = 4;
#else
constexpr qint64 kSanitizerFactor = 1;
#endif
// What a case may add to a plain run's peak: well above one answer at the read cap and its
// copies, far below what buffering an endless answer would reach within its deadline.
constexpr qint64 kGrowthMiB = 48;
// An answer at the read cap is held a few times over on its way to the terminal.
constexpr qint64 kAtTheCapGrowthMiB = 96;
// Such a case takes about 2 s in a plain build and several times that under the
// sanitizers: this bound tells a finished read from a hung one, not a slow one.
constexpr int kAtTheCapMs = 30000;

// ---- what each case expects, and the runs

// The CLI's read bound and retry budget. A case that needs no wait takes a few hundred ms and
// must end before that bound could have passed; a client held by the answer waits for it.
constexpr int kReadBoundMs = 4500;
constexpr int kQuickMs = kReadBoundMs - 100;
// A case that waits for the bound; its peer waits far longer, or for ever, so only a client
// that hangs or waits twice comes near this.
constexpr int kBoundedMs = 3 * kReadBoundMs;

struct Expect {
    int exitCode = 0;
    QByteArray out{}; // standard output, exactly, unless outContains
    bool outContains = false;
    QByteArray errHas{}; // a part of standard error; empty: anything
    int deadlineMs = kQuickMs;
    int minMs = 0; // a case that must wait for a bound must not end before it
    qint64 growthMiB = kGrowthMiB;
};

struct Measured {
    CliRun run;
    QList<QByteArray> unitRequests;  // what the unit received
    QList<QByteArray> otherRequests; // what another server received
};

struct Case {
    std::string name;
    std::function<Measured(int timeoutMs)> run;
    Expect expect;
    std::function<void(const Measured&)> check = nullptr; // further checks of the case's own
};

QByteArray printable(const QByteArray& bytes) {
    QByteArray shown = bytes.left(400).toPercentEncoding(" \n\"'<>&;=:/[]()!?,.*@#{}\\");
    if (bytes.size() > 400)
        shown += "... (" + QByteArray::number(bytes.size()) + " bytes)";
    return shown;
}

// The peak of a plain, harmless run in this build, measured once.
qint64 baselinePeakKiB();

void record(const std::string& line) {
    static QMutex mutex;
    static bool truncated = false;
    QMutexLocker lock(&mutex);
    std::cout << line << '\n' << std::flush;
    const QString path = qEnvironmentVariable("ZUREDOR_HOSTILE_TABLE");
    if (path.isEmpty())
        return;
    QFile file(path);
    if (file.open(truncated ? QIODevice::Append : QIODevice::WriteOnly | QIODevice::Truncate)) {
        file.write(QByteArray::fromStdString(line) + '\n');
        truncated = true;
    }
}

// Runs a table's cases a few at a time (most of them wait on a peer, not the processor),
// then judges each in order.
void runTable(const char* family, const std::vector<Case>& cases) {
    constexpr int kAtOnce = 4;
    constexpr int kGraceMs = 3000; // beyond the deadline, so an overrun is measured, not cut
    std::vector<Measured> results(cases.size());
    std::atomic<std::size_t> next{0};
    std::vector<std::unique_ptr<QThread>> workers;
    for (int i = 0; i < kAtOnce; ++i) {
        workers.emplace_back(QThread::create([&] {
            for (std::size_t k = next++; k < cases.size(); k = next++)
                results[k] = cases[k].run(cases[k].expect.deadlineMs + kGraceMs);
        }));
        workers.back()->start();
    }
    for (auto& worker : workers)
        worker->wait();

    const qint64 baseline = baselinePeakKiB();
    for (std::size_t k = 0; k < cases.size(); ++k) {
        const Case& c = cases[k];
        const Expect& e = c.expect;
        const CliRun& run = results[k].run;
        SCOPED_TRACE(std::string(family) + ": " + c.name);
        char line[256];
        std::snprintf(line, sizeof line, "%-16s %-58s | %6lld | %4d | %7.1f", family, c.name.c_str(),
                      static_cast<long long>(run.wallMs), run.exitCode, double(run.peakRssKiB) / 1024.0);
        record(line);
        EXPECT_TRUE(run.finished) << "killed after " << run.wallMs << " ms";
        EXPECT_LE(run.wallMs, e.deadlineMs);
        EXPECT_GE(run.wallMs, e.minMs);
        EXPECT_EQ(run.exitCode, e.exitCode)
            << "out: " << printable(run.out).toStdString() << "\nerr: " << printable(run.err).toStdString();
        if (e.outContains) {
            EXPECT_TRUE(run.out.contains(e.out)) << printable(run.out).toStdString();
        } else {
            EXPECT_TRUE(run.out == e.out)
                << "out: " << printable(run.out).toStdString() << "\nnot: " << printable(e.out).toStdString();
        }
        if (!e.errHas.isEmpty()) {
            EXPECT_TRUE(run.err.contains(e.errHas)) << printable(run.err).toStdString();
        }
        EXPECT_GT(run.peakRssKiB, 0);
        EXPECT_LE(run.peakRssKiB, baseline + e.growthMiB * kSanitizerFactor * 1024)
            << "baseline " << baseline / 1024 << " MiB";
        if (c.check)
            c.check(results[k]);
    }
}

// ---- a scripted unit

const QByteArray kPage = "<HTML>\r\nhost_name=\"NAS9\";\r\ngroup_name=\"WG\";\r\nip=\"127.0.0.1\";\r\n</HTML>\r\n";
const QByteArray kHeard = "NAS9\n";
const QByteArray kConnectionFail = "Connection Fail\n"; // the page reader's words
const QByteArray kLoginFail = "Connection fail\n";      // the login's
const QByteArray kNoAnswer = "The unit did not answer the change\n";
const QByteArray kNotConfirmed = "The unit's answer did not confirm the change\n";

QStringList getHostName() {
    return {s("get"), s("127.0.0.1"), s("host_name")};
}

// Under the address sanitizer freed blocks wait in a quarantine of 256 MiB; a small one
// keeps the peak about what the program holds, not what it has let go.
QProcessEnvironment measuredEnvironment() {
    QProcessEnvironment environment = TestSupport::cleanEnvironment();
    // A unit writing an image is waited for minutes; these units never answer at all.
    environment.insert(s("ZUREDOR_UNIT_WORK_SECONDS"), s("4"));
    if (kSanitizerFactor > 1)
        environment.insert(s("ASAN_OPTIONS"),
                           environment.value(s("ASAN_OPTIONS"), s("detect_leaks=0")) + s(":quarantine_size_mb=16"));
    return environment;
}

CliRun cliAgainst(quint16 port, const QStringList& command, int timeoutMs) {
    return TestSupport::runCli(command + QStringList{s("--device-port"), QString::number(port), s("-p"), s("admin")},
                               measuredEnvironment(), timeoutMs);
}

// A unit that answers every request with `reply`.
Case wireCase(std::string name, Reply reply, Expect expect, QStringList command = getHostName()) {
    return {std::move(name),
            [reply, command](int timeoutMs) {
                ScriptedServer unit([reply](const QByteArray&) { return reply; });
                Measured m;
                m.run = cliAgainst(unit.port(), command, timeoutMs);
                m.unitRequests = unit.requests();
                return m;
            },
            std::move(expect)};
}

// A unit that serves the page and answers its CGI requests with `cgi`.
ScriptedServer::Answerer unitAnswering(std::function<Reply(const QByteArray&)> cgi,
                                       Reply page = Reply{withLength("HTTP/1.0 200 OK", kPage)}) {
    return [cgi, page](const QByteArray& request) {
        const QByteArray path = requestPath(request);
        if (path.contains(".cgi"))
            return cgi(request);
        if (path.startsWith("/utility_use.htm"))
            return page;
        return Reply{withLength("HTTP/1.0 200 OK", "<HTML>" + path)};
    };
}

qint64 baselinePeakKiB() {
    static qint64 peak = 0;
    static std::once_flag once;
    std::call_once(once, [] {
        ScriptedServer unit(unitAnswering([](const QByteArray&) { return Reply{}; }));
        for (int i = 0; i < 3; ++i) {
            const CliRun run = cliAgainst(unit.port(), getHostName(), 10000);
            peak = std::max(peak, run.peakRssKiB);
        }
        record("baseline: a plain get, peak RSS " + std::to_string(peak / 1024) + " MiB");
    });
    return peak;
}

QByteArray okHeader(const QByteArray& fields = "") {
    return "HTTP/1.0 200 OK\r\n" + fields + "\r\n";
}

// ---- slow answers

TEST(HostileCli, SlowAnswers) {
    const QByteArray whole = withLength("HTTP/1.0 200 OK", kPage);
    QByteArray padded = kPage;
    padded.replace("</HTML>", QByteArray(120, ' ') + "</HTML>");
    runTable("slow",
             {
                 wireCase("page, a byte every 10 ms (~1.4 s)", Reply{.bytes = whole, .dripMs = 10},
                          {.exitCode = 0, .out = kHeard, .deadlineMs = kBoundedMs, .minMs = 1000}),
                 wireCase("login, a byte every 10 ms", Reply{.bytes = whole, .dripMs = 10},
                          {.exitCode = 0, .out = "OK\n", .deadlineMs = kBoundedMs, .minMs = 1000},
                          {s("login"), s("127.0.0.1")}),
                 wireCase("page after 3 s of silence", Reply{.bytes = whole, .delayMs = 3000},
                          {.exitCode = 0, .out = kHeard, .deadlineMs = kBoundedMs, .minMs = 3000}),
                 wireCase("a byte, then 60 s of silence: the 4.5 s read bound", Reply{.bytes = whole, .dripMs = 60000},
                          {.exitCode = 3, .out = kConnectionFail, .deadlineMs = kBoundedMs, .minMs = 4400}),
                 wireCase("a byte every 0.5 s for 110 s: the 4.5 s whole bound",
                          Reply{.bytes = withLength("HTTP/1.0 200 OK", padded), .dripMs = 500},
                          {.exitCode = 3, .out = kConnectionFail, .deadlineMs = kBoundedMs, .minMs = 4400}),
                 wireCase("endless header, a byte every 10 ms",
                          Reply{.bytes = "X-Slow: 1\r\n", .dripMs = 10, .endless = true, .lead = okHeader().chopped(2)},
                          {.exitCode = 3, .out = kConnectionFail, .deadlineMs = kBoundedMs, .minMs = 4400}),
             });
}

// ---- endless and huge answers

TEST(HostileCli, EndlessAndHugeAnswers) {
    QByteArray manyFields;
    for (int i = 0; i < 1000; ++i)
        manyFields += "X-F" + QByteArray::number(i) + ": v\r\n";
    QByteArray tooManyFields;
    for (int i = 0; i < 10000; ++i)
        tooManyFields += "X-Field-" + QByteArray::number(i) + ": value\r\n";
    runTable(
        "endless/huge",
        {
            wireCase("endless body without a length",
                     Reply{.bytes = QByteArray(64 * 1024, 'x'),
                           .endless = true,
                           .lead = okHeader() + "<HTML>\r\nhost_name=\""},
                     {.exitCode = 3, .out = kConnectionFail, .deadlineMs = kBoundedMs}),
            wireCase("endless body beyond its length",
                     Reply{.bytes = QByteArray(64 * 1024, 'x'),
                           .endless = true,
                           .lead = withLength("HTTP/1.0 200 OK", kPage)},
                     {.exitCode = 0, .out = kHeard, .deadlineMs = kQuickMs}),
            wireCase("endless answer without a status line",
                     Reply{.bytes = QByteArray(64 * 1024, 'y'), .endless = true},
                     {.exitCode = 3, .out = kConnectionFail, .deadlineMs = kBoundedMs}),
            wireCase(
                "endless header lines",
                Reply{.bytes = "X-More: aaaaaaaaaaaaaaaaaaaaaaaa\r\n", .endless = true, .lead = "HTTP/1.0 200 OK\r\n"},
                {.exitCode = 3, .out = kConnectionFail, .deadlineMs = kQuickMs}),
            wireCase("1,000 header lines (14 KiB)", Reply{okHeader(manyFields) + kPage},
                     {.exitCode = 0, .out = kHeard, .deadlineMs = kQuickMs}),
            wireCase("10,000 header lines (250 KiB)", Reply{okHeader(tooManyFields) + kPage},
                     {.exitCode = 3, .out = kConnectionFail, .deadlineMs = kQuickMs}),
            wireCase("4 MiB status line without LF", Reply{"HTTP/1.0 200 " + QByteArray(4 * kMiB, 'a')},
                     {.exitCode = 3, .out = kConnectionFail, .deadlineMs = kQuickMs}),
            wireCase("4 MiB header line without LF", Reply{"HTTP/1.0 200 OK\r\nX-Long: " + QByteArray(4 * kMiB, 'a')},
                     {.exitCode = 3, .out = kConnectionFail, .deadlineMs = kQuickMs}),
            wireCase("endless LF-less line in an endless body",
                     Reply{.bytes = QByteArray(64 * 1024, 'z'),
                           .endless = true,
                           .lead = okHeader("Content-Length: 99999999\r\n") + "<HTML>"},
                     {.exitCode = 3, .out = kConnectionFail, .deadlineMs = kQuickMs}),
        });
}

// ---- lengths

// 2^64 + n in decimal: a reader that keeps the number in 64 bits sees n.
QByteArray wrapsTo(qint64 n) {
    unsigned __int128 value = (static_cast<unsigned __int128>(1) << 64) + static_cast<unsigned __int128>(n);
    QByteArray digits;
    do {
        digits.prepend(static_cast<char>('0' + static_cast<int>(value % 10)));
        value /= 10;
    } while (value != 0);
    return digits;
}

TEST(HostileCli, BadLengths) {
    const auto lengthCase = [](const char* name, const QByteArray& fields, const QByteArray& body, Expect expect) {
        return wireCase(name, Reply{okHeader(fields) + body}, expect);
    };
    const QByteArray n = QByteArray::number(kPage.size());
    const Expect refused{.exitCode = 3, .out = kConnectionFail, .deadlineMs = kQuickMs};
    const Expect heard{.exitCode = 0, .out = kHeard, .deadlineMs = kQuickMs};
    QByteArray twoValues = kPage;
    twoValues.replace("WG", "EVIL");
    runTable(
        "lengths",
        {
            lengthCase("negative", "Content-Length: -5\r\n", kPage, refused),
            lengthCase("not a number", "Content-Length: abc\r\n", kPage, refused),
            lengthCase("hexadecimal", "Content-Length: 0x40\r\n", kPage, refused),
            lengthCase("2^64", "Content-Length: 18446744073709551616\r\n", kPage, refused),
            lengthCase("2^64 + the length, wrapping to it", "Content-Length: " + wrapsTo(kPage.size()) + "\r\n", kPage,
                       refused),
            lengthCase("a space inside", "Content-Length: " + n.left(1) + " " + n.mid(1) + "\r\n", kPage, refused),
            lengthCase("spaces around", "Content-Length:   " + n + "  \r\n", kPage, heard),
            lengthCase("empty", "Content-Length:\r\n", kPage, refused),
            lengthCase("two that differ", "Content-Length: " + n + "\r\nContent-Length: 5\r\n", kPage, refused),
            lengthCase("two that agree", "Content-Length: " + n + "\r\nContent-Length: " + n + "\r\n", kPage, heard),
            lengthCase("a list of two", "Content-Length: " + n + ", 5\r\n", kPage, refused),
            lengthCase("a length and chunked: the chunks count", "Content-Length: 3\r\nTransfer-Encoding: chunked\r\n",
                       QByteArray::number(kPage.size(), 16) + "\r\n" + kPage + "\r\n0\r\n\r\n", heard),
            lengthCase("body shorter than its length, then the close", "Content-Length: 500\r\n", kPage, refused),
            lengthCase("10 GB announced, then the close", "Content-Length: 10000000000\r\n", kPage, refused),
            wireCase("body longer than its length: the rest is not read",
                     Reply{okHeader("Content-Length: " + QByteArray::number(kPage.indexOf("group_name")) + "\r\n") +
                           twoValues},
                     {.exitCode = 0, .out = "NAS9\n\n", .deadlineMs = kQuickMs},
                     {s("get"), s("127.0.0.1"), s("host_name"), s("group_name")}),
        });
}

// ---- chunked coding

TEST(HostileCli, BadChunks) {
    const auto chunked = [](const QByteArray& chunks) {
        return Reply{okHeader("Transfer-Encoding: chunked\r\n") + chunks};
    };
    const QByteArray size = QByteArray::number(kPage.size(), 16);
    const Expect refused{.exitCode = 3, .out = kConnectionFail, .deadlineMs = kQuickMs};
    const Expect heard{.exitCode = 0, .out = kHeard, .deadlineMs = kQuickMs};
    runTable(
        "chunks",
        {
            wireCase("well-formed", chunked(size + "\r\n" + kPage + "\r\n0\r\n\r\n"), heard),
            wireCase(
                "page split in 1-byte chunks",
                [&] {
                    QByteArray chunks;
                    for (const char c : kPage)
                        chunks += "1\r\n" + QByteArray(1, c) + "\r\n";
                    return chunked(chunks + "0\r\n\r\n");
                }(),
                heard),
            wireCase("a trailer", chunked(size + "\r\n" + kPage + "\r\n0\r\nX-Trailer: 1\r\nX-Other: 2\r\n\r\n"),
                     heard),
            wireCase("an extension", chunked(size + ";name=value\r\n" + kPage + "\r\n0\r\n\r\n"), heard),
            wireCase("not hexadecimal", chunked("zz\r\n" + kPage + "\r\n0\r\n\r\n"), refused),
            wireCase("negative", chunked("-1\r\n" + kPage + "\r\n0\r\n\r\n"), refused),
            wireCase("overflowing 2^64", chunked("10000000000000000\r\n" + kPage + "\r\n0\r\n\r\n"), refused),
            wireCase("huge size, small body, then the close", chunked("7fffffffffff\r\n" + kPage), refused),
            wireCase("a chunk without its CRLF", chunked(size + "\r\n" + kPage + "XY0\r\n\r\n"), refused),
            wireCase("no last chunk, then the close", chunked(size + "\r\n" + kPage + "\r\n"), refused),
            wireCase("a size line of 64 KiB", chunked(QByteArray(64 * 1024, '0') + "1\r\nx\r\n0\r\n\r\n"), refused),
            wireCase("an endless trailer",
                     Reply{.bytes = "X-T: 1\r\n",
                           .endless = true,
                           .lead = okHeader("Transfer-Encoding: chunked\r\n") + size + "\r\n" + kPage + "\r\n0\r\n"},
                     {.exitCode = 3, .out = kConnectionFail, .deadlineMs = kBoundedMs}),
            wireCase("endless tiny chunks",
                     Reply{.bytes = QByteArray("1\r\nx\r\n").repeated(10000),
                           .endless = true,
                           .lead = okHeader("Transfer-Encoding: chunked\r\n") + size + "\r\n" + kPage + "\r\n"},
                     {.exitCode = 3, .out = kConnectionFail, .deadlineMs = kBoundedMs}),
        });
}

// ---- interim answers

TEST(HostileCli, InterimAnswers) {
    const QByteArray page = withLength("HTTP/1.1 200 OK", kPage);
    const QByteArray interim = "HTTP/1.1 100 Continue\r\n\r\n";
    runTable("interim",
             {
                 wireCase("one", Reply{interim + page}, {.exitCode = 0, .out = kHeard}),
                 wireCase("16, with fields",
                          Reply{QByteArray("HTTP/1.1 103 Early Hints\r\nLink: </a>\r\n\r\n").repeated(16) + page},
                          {.exitCode = 0, .out = kHeard}),
                 wireCase("17", Reply{interim.repeated(17) + page}, {.exitCode = 3, .out = kConnectionFail}),
                 wireCase("endless", Reply{.bytes = interim, .endless = true}, {.exitCode = 3, .out = kConnectionFail}),
                 wireCase("endless, for the login", Reply{.bytes = interim, .endless = true},
                          {.exitCode = 3, .out = kLoginFail}, {s("login"), s("127.0.0.1")}),
             });
}

// ---- resets

TEST(HostileCli, ResetsAtEveryStage) {
    const QByteArray whole = withLength("HTTP/1.0 200 OK", kPage);
    const auto resetAfter = [](const QByteArray& bytes, int holdMs = 50) {
        return Reply{.bytes = bytes, .reset = true, .holdMs = holdMs};
    };
    const auto stages = [&](const char* command, const QStringList& arguments, const QByteArray& refused,
                            const QByteArray& heard) {
        std::vector<Case> cases;
        const struct {
            const char* stage;
            qsizetype bytes;
        } cut[] = {
            {"before any byte", 0}, {"mid status line", 10}, {"mid header", 30}, {"mid body", whole.size() - 20}};
        for (const auto& at : cut)
            cases.push_back(wireCase(std::string(command) + ", " + at.stage, resetAfter(whole.left(at.bytes)),
                                     {.exitCode = 3, .out = refused}, arguments));
        // The answer is whole by its length; the reset comes later and changes nothing.
        cases.push_back(wireCase(std::string(command) + ", after the answer", resetAfter(whole, 300),
                                 {.exitCode = 0, .out = heard}, arguments));
        return cases;
    };
    std::vector<Case> cases = stages("get", getHostName(), kConnectionFail, kHeard);
    for (Case& c : stages("login", {s("login"), s("127.0.0.1")}, kLoginFail, "OK\n"))
        cases.push_back(std::move(c));

    // A change: the reset of its answer is no confirmation.
    const auto changeCase = [](const char* name, Reply cgi, Expect expect) {
        return Case{
            name,
            [cgi](int timeoutMs) {
                ScriptedServer unit(unitAnswering([cgi](const QByteArray&) { return cgi; }));
                Measured m;
                m.run = cliAgainst(unit.port(), {s("set-identity"), s("127.0.0.1"), s("NAS"), s("GRP")}, timeoutMs);
                m.unitRequests = unit.requests();
                return m;
            },
            expect};
    };
    const QByteArray redirect = "HTTP/1.0 302 Found\r\nLocation: id.htm\r\nContent-Length: 0\r\n\r\n";
    cases.push_back(changeCase("set-identity, before any byte", resetAfter(""), {.exitCode = 3, .out = kNoAnswer}));
    // Part of an answer came: no confirmation, but no silence either.
    cases.push_back(changeCase("set-identity, mid status line", resetAfter(redirect.left(10)),
                               {.exitCode = 1, .out = kNotConfirmed}));
    cases.push_back(
        changeCase("set-identity, mid header", resetAfter(redirect.left(30)), {.exitCode = 1, .out = kNotConfirmed}));
    cases.push_back(
        changeCase("set-identity, after the redirect", resetAfter(redirect, 300), {.exitCode = 0, .out = "OK\n"}));
    runTable("resets", cases);
}

// ---- where the credentials go

TEST(HostileCli, RedirectsNeverTakeTheCredentialsElsewhere) {
    struct Row {
        const char* name;
        QByteArray location; // %A: the unit's port, %B: the other server's, %H: its address
        int exitCode;
        QByteArray out;
        bool otherOnSecondAddress = false;
    };
    const Row rows[] = {
        {"another port", "http://127.0.0.1:%B/id.htm", 1, kNotConfirmed},
        {"another address", "http://%H:%B/id.htm", 1, kNotConfirmed, true},
        {"another address, same port as the unit", "http://%H:%A/id.htm", 1, kNotConfirmed, true},
        // A path that begins with two slashes stays a path on the unit.
        {"scheme-relative", "//%H:%B/id.htm", 0, "OK\n", true},
        {"upper-case scheme", "HTTP://%H:%B/id.htm", 1, kNotConfirmed, true},
        {"user name and password in it", "http://admin:admin@%H:%B/id.htm", 1, kNotConfirmed, true},
        {"the unit as a user name", "http://127.0.0.1:%A@%H:%B/id.htm", 1, kNotConfirmed, true},
        {"a backslash", "http://%H:%B\\@127.0.0.1:%A/id.htm", 1, kNotConfirmed, true},
        {"port 80 of the unit's address", "http://127.0.0.1/id.htm", 1, kNotConfirmed},
        // The unit's own redirect was followed: that confirms the change, the next one is not followed.
        {"first home, then away", "/hop.htm", 0, "OK\n", true},
        {"a loop on the unit", "/nas.cgi?again", 1, kNotConfirmed},
        {"control bytes in it", "id.htm\x1b[2J\x07", 1, kNotConfirmed},
    };
    std::vector<Case> cases;
    for (const Row& r : rows) {
        for (const char* command : {"set-identity", "disk-sleep"}) {
            const QStringList arguments = QByteArray(command) == "set-identity"
                                              ? QStringList{s("set-identity"), s("127.0.0.1"), s("NAS"), s("GRP")}
                                              : QStringList{s("disk"), s("sleep"), s("127.0.0.1"), s("10")};
            cases.push_back(Case{
                std::string(command) + ", " + r.name,
                [r, arguments](int timeoutMs) {
                    ScriptedServer other(
                        [](const QByteArray&) { return Reply{withLength("HTTP/1.0 200 OK", "<HTML>")}; },
                        r.otherOnSecondAddress ? s("127.0.0.2") : s("127.0.0.1"));
                    auto unitPort = std::make_shared<quint16>(0);
                    const auto resolve = [&other, unitPort](QByteArray location) {
                        return location.replace("%A", QByteArray::number(*unitPort))
                            .replace("%B", QByteArray::number(other.port()))
                            .replace("%H", other.address().toLatin1());
                    };
                    const auto redirect = [](const QByteArray& location) {
                        return Reply{"HTTP/1.0 302 Found\r\nLocation: " + location + "\r\nContent-Length: 0\r\n\r\n"};
                    };
                    ScriptedServer unit([&](const QByteArray& request) {
                        const QByteArray path = requestPath(request);
                        if (path.startsWith("/hop.htm"))
                            return redirect(resolve("http://%H:%B/id.htm"));
                        if (path.contains(".cgi"))
                            return redirect(resolve(r.location));
                        if (path.startsWith("/utility_use.htm"))
                            return Reply{withLength("HTTP/1.0 200 OK", kPage)};
                        return Reply{withLength("HTTP/1.0 200 OK", "<HTML>" + path)};
                    });
                    *unitPort = unit.port();
                    Measured m;
                    m.run = cliAgainst(unit.port(), arguments, timeoutMs);
                    m.unitRequests = unit.requests();
                    m.otherRequests = other.requests();
                    return m;
                },
                {.exitCode = r.exitCode, .out = r.out},
                [](const Measured& m) {
                    for (const QByteArray& request : m.otherRequests)
                        EXPECT_FALSE(request.toLower().contains("authorization")) << request.toStdString();
                    EXPECT_TRUE(m.otherRequests.isEmpty()) << "the other server was asked";
                    for (const QByteArray& request : m.unitRequests)
                        EXPECT_TRUE(request.contains("Authorization: Basic ")) << request.toStdString();
                    EXPECT_LE(m.unitRequests.size(), 2 + 11) << "page, change, and at most 10 redirects";
                }});
        }
    }
    runTable("redirects", cases);
}

// ---- verdicts: only what the unit confirmed

// A unit that writes an image or formats its disk may answer after minutes; these cases
// shorten that bound, or lengthen it past a unit that answers after 6 s.
Case verdictCase(std::string name, Reply cgi, QStringList command, Expect expect, const char* workSeconds = "4",
                 QByteArray page = kPage) {
    return {std::move(name),
            [cgi, command, workSeconds, page](int timeoutMs) {
                ScriptedServer unit(unitAnswering([cgi](const QByteArray&) { return cgi; },
                                                  Reply{withLength("HTTP/1.0 200 OK", page)}));
                QProcessEnvironment environment = measuredEnvironment();
                environment.insert(s("ZUREDOR_UNIT_WORK_SECONDS"), s(workSeconds));
                Measured m;
                m.run = TestSupport::runCli(
                    command + QStringList{s("--device-port"), QString::number(unit.port()), s("-p"), s("admin")},
                    environment, timeoutMs);
                m.unitRequests = unit.requests();
                return m;
            },
            std::move(expect)};
}

TEST(HostileCli, VerdictsAreWhatTheUnitConfirmed) {
    QTemporaryDir dir;
    const auto image = [&](const char* name, qint64 size) {
        QFile file(dir.filePath(s(name)));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.resize(size));
        return file.fileName();
    };
    const QString small = image("small.bin", 64 * 1024);
    const QString large = image("large.bin", 8 * kMiB);
    const QString huge = image("huge.bin", 32 * kMiB);
    const QString empty = image("empty.bin", 0);
    const QString fifo = dir.filePath(s("fifo.bin"));
    ASSERT_EQ(TestSupport::runTool(s("mkfifo"), {fifo}).exitCode, 0);
    const auto firmware = [](const QString& file) {
        return QStringList{s("firmware"), s("127.0.0.1"), file, s("--yes"), s("--no-reboot")};
    };
    const auto redirect = [](const QByteArray& status, const QByteArray& locations) {
        return "HTTP/1.0 " + status + "\r\n" + locations + "Content-Length: 0\r\n\r\n";
    };
    const auto whole = [](QByteArray bytes, int delayMs = 0, QByteArray lead = {}) {
        return Reply{.bytes = std::move(bytes), .delayMs = delayMs, .lead = std::move(lead), .drainBody = true};
    };
    const QByteArray success = "Upload Firmware Successful.\nOK\n";
    const QByteArray fail = "Upload fail!\n";
    const QByteArray toSuccess = "Location: man_firm.htm\r\n";
    const QByteArray noAnswer = "The unit did not answer the change\n";
    const Expect failed{.exitCode = 1, .out = fail};
    const Expect silent{.exitCode = 3, .out = noAnswer, .deadlineMs = kBoundedMs};
    const auto nothingSent = [](const Measured& m) { EXPECT_TRUE(m.unitRequests.isEmpty()); };
    const auto cgiCount = [](const Measured& m) {
        return std::count_if(m.unitRequests.begin(), m.unitRequests.end(),
                             [](const QByteArray& r) { return requestPath(r).contains(".cgi"); });
    };
    const QByteArray accounts = "<HTML>\r\nftp_ac_list=\"<option value=\"2\">bob" + QByteArray("&nbsp;").repeated(18) +
                                "pw" + QByteArray("&nbsp;").repeated(11) + "Read Only" +
                                QByteArray("&nbsp;").repeated(11) + "Enable&nbsp;</option>\";\r\n";

    std::vector<Case> cases{
        verdictCase("firmware, the success page", whole(redirect("302 Found", toSuccess)), firmware(small),
                    {.out = success}),
        verdictCase("firmware, 100 Continue first",
                    whole(redirect("302 Found", toSuccess), 0, "HTTP/1.1 100 Continue\r\n\r\n"), firmware(large),
                    {.out = success, .deadlineMs = kBoundedMs}),
        verdictCase("firmware, written for 6 s", whole(redirect("302 Found", toSuccess), 6000), firmware(small),
                    {.out = success, .deadlineMs = 6000 + kQuickMs, .minMs = 6000}, "20"),
        verdictCase("firmware, 304 without a Location", whole(redirect("304 Not Modified", "")), firmware(small),
                    failed),
        verdictCase("firmware, 399", whole(redirect("399 Odd", toSuccess)), firmware(small), failed),
        verdictCase("firmware, another host",
                    whole(redirect("302 Found", "Location: http://127.0.0.9/man_firm.htm\r\n")), firmware(small),
                    failed),
        verdictCase("firmware, FAIL.HTM", whole(redirect("302 Found", "Location: FAIL.HTM\r\n")), firmware(small),
                    failed),
        verdictCase("firmware, two Locations",
                    whole(redirect("302 Found", "Location: fail.htm\r\nLocation: man_firm.htm\r\n")), firmware(small),
                    failed),
        verdictCase("firmware, silent after the image", whole({}, 60000), firmware(small),
                    {.exitCode = 1, .out = fail, .deadlineMs = kBoundedMs, .minMs = 4000}),
        verdictCase("format, answered after 6 s",
                    Reply{.bytes = redirect("302 Found", "Location: sto_ok.htm\r\n"), .delayMs = 6000},
                    {s("disk"), s("format"), s("127.0.0.1"), s("--yes")},
                    {.out = "OK\n", .deadlineMs = 6000 + kQuickMs, .minMs = 6000}, "20"),
        verdictCase("format, never answered", Reply{.bytes = {}, .silent = true},
                    {s("disk"), s("format"), s("127.0.0.1"), s("--yes")}, silent),
        verdictCase("reboot, never answered", Reply{.bytes = {}, .silent = true},
                    {s("reboot"), s("127.0.0.1"), s("--yes")}, silent),
        verdictCase("ftp delete-account, never answered", Reply{.bytes = {}, .silent = true},
                    {s("ftp"), s("delete-account"), s("127.0.0.1"), s("bob"), s("--yes")}, silent, "4", accounts),
        verdictCase("ftp toggle-account, never answered", Reply{.bytes = {}, .silent = true},
                    {s("ftp"), s("toggle-account"), s("127.0.0.1"), s("bob")}, silent, "4", accounts),
        verdictCase("ftp delete-account --json, never answered", Reply{.bytes = {}, .silent = true},
                    {s("ftp"), s("delete-account"), s("127.0.0.1"), s("bob"), s("--yes"), s("--json")},
                    {.exitCode = 3,
                     .out = "\"error\": \"The unit did not answer the change\"",
                     .outContains = true,
                     .deadlineMs = kBoundedMs},
                    "4", accounts),
    };
    // The unit stops the body with its answer: whatever it says, the image is not whole.
    Case early = verdictCase("firmware, a 302 before the image is whole", Reply{redirect("302 Found", toSuccess)},
                             firmware(huge), {.exitCode = 1, .out = "", .outContains = true});
    early.check = [](const Measured& m) { EXPECT_FALSE(m.run.out.contains("Successful")) << m.run.out.toStdString(); };
    cases.push_back(early);
    for (std::size_t k = cases.size() - 4; k < cases.size() - 1; ++k)
        cases[k].check = [cgiCount](const Measured& m) { EXPECT_EQ(cgiCount(m), 1) << "sent once, not repeated"; };
    for (const auto& [name, file] : {std::pair("a FIFO", fifo), std::pair("an empty file", empty),
                                     std::pair("a device", s("/dev/zero")), std::pair("a folder", dir.path())}) {
        Case c = verdictCase(std::string("firmware, ") + name, Reply{}, firmware(file),
                             {.exitCode = 1, .out = "The firmware image", .outContains = true});
        c.check = nothingSent;
        cases.push_back(c);
    }
    runTable("verdicts", cases);
}

// ---- cookies

QByteArray headerLine(const QByteArray& request, const QByteArray& name) {
    for (const QByteArray& line : request.split('\n')) {
        if (line.startsWith(name))
            return line.trimmed();
    }
    return {};
}

TEST(HostileCli, CookiesWithControlBytesAreNotSentBack) {
    const struct {
        const char* name;
        QByteArray setCookie;
        QByteArray sentBack; // the Cookie line of the followed redirect
    } rows[] = {
        {"plain", "sid=7; path=/", "Cookie: sid=7"},
        {"CR and a header", "sid=7\rX-Injected: 1", ""},
        {"NUL", QByteArray("sid=7\0x", 7), ""},
        {"ESC", "sid=\x1b[2J", ""},
        {"BEL", "sid=\x07", ""},
        {"DEL", "sid=a\x7f", ""},
        {"C0 in an attribute only", "sid=8; path=/\x01", "Cookie: sid=8"},
    };
    std::vector<Case> cases;
    for (const auto& r : rows) {
        cases.push_back(Case{
            r.name,
            [r](int timeoutMs) {
                ScriptedServer unit(unitAnswering([r](const QByteArray&) {
                    return Reply{"HTTP/1.0 302 Found\r\nSet-Cookie: " + r.setCookie +
                                 "\r\nLocation: id.htm\r\nContent-Length: 0\r\n\r\n"};
                }));
                Measured m;
                m.run = cliAgainst(unit.port(), {s("set-identity"), s("127.0.0.1"), s("NAS"), s("GRP")}, timeoutMs);
                m.unitRequests = unit.requests();
                return m;
            },
            {.exitCode = 0, .out = "OK\n"},
            [r](const Measured& m) {
                ASSERT_GE(m.unitRequests.size(), 2);
                const QByteArray followed = m.unitRequests.last();
                EXPECT_EQ(requestPath(followed), QByteArray("/id.htm"));
                EXPECT_EQ(headerLine(followed, "Cookie:"), r.sentBack);
                for (const QByteArray& request : m.unitRequests)
                    EXPECT_FALSE(request.contains("\nX-Injected")) << request.toStdString();
            }});
    }
    runTable("cookies", cases);
}

// ---- the unit's text on the terminal and in JSON

// Screen clear, colour, title, a bell, a carriage return, a NUL, markup and an entity.
const QByteArray kHostile = QByteArray("A\x1b[2J\x1b]0;t\x07"
                                       "B\rC") +
                            '\0' + "D<script>x</script>&amp;E";
const QByteArray kShown = "A\\x1b[2J\\x1b]0;t\\x07B\\x0dC\\x00D<script>x</script>&amp;E";

// Nothing but text, tabs and line ends reaches the terminal.
void expectNoControlBytes(const QByteArray& out) {
    for (const char c : out) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && c != '\n' && c != '\t') || byte == 0x7f) {
            ADD_FAILURE() << "a control byte " << int(byte) << " in " << printable(out).toStdString();
            return;
        }
    }
}

bool jsonHolds(const QJsonValue& value, const QString& text) {
    if (value.isString())
        return value.toString().contains(text);
    if (value.isArray()) {
        const QJsonArray array = value.toArray();
        return std::any_of(array.begin(), array.end(), [&](const QJsonValue& v) { return jsonHolds(v, text); });
    }
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        return std::any_of(object.begin(), object.end(), [&](const QJsonValue& v) { return jsonHolds(v, text); });
    }
    return false;
}

// The simulator's page, for a page of the unit's own shape with hostile values in it.
QByteArray simulatorPage() {
    static QByteArray page;
    static std::once_flag once;
    std::call_once(once, [] {
        TestSupport::SimProcess sim(
            {s("--units"), s("1"), s("--discovery-port"), QString::number(TestSupport::freeUdpPort())});
        if (!sim.start())
            return;
        const auto port = QString::number(sim.devicePort());
        const QStringList common{s("--device-port"), port, s("-p"), s("admin")};
        TestSupport::runCli(QStringList{s("ftp"), s("add-account"), s("127.0.0.2"), s("bob")} + common);
        page = TestSupport::runCli(QStringList{s("page"), s("127.0.0.2")} + common).out;
    });
    return page;
}

// The value of `name="..."` in a page replaced by `value`.
QByteArray withValue(QByteArray page, const QByteArray& name, const QByteArray& value) {
    const QByteArray open = name + "=\"";
    const qsizetype start = page.indexOf(open);
    if (start < 0)
        return page;
    const qsizetype end = page.indexOf('"', start + open.size());
    return page.replace(start + open.size(), end - start - open.size(), value);
}

TEST(HostileCli, UnitTextIsEscapedOnTheTerminalAndValidJson) {
    const QByteArray base = simulatorPage();
    ASSERT_TRUE(base.contains("ftp_ac_list=\"")) << base.left(300).toStdString();
    // Names that a list shows go in the option's text; the account row keeps its padded columns.
    const QByteArray option = "<option value=\"" + kHostile + "\">" + kHostile + "</option>";
    QByteArray page = withValue(base, "host_name", kHostile);
    page = withValue(page, "share_list", option);
    page = withValue(page, "ftps_dir_list", option);
    page = withValue(page, "disk_scan", "line one\n" + kHostile);
    page = page.replace("bob" + QByteArray("&nbsp;").repeated(18),
                        "\x1b[2J<b>&amp;\x07" + QByteArray("&nbsp;").repeated(8));
    const struct {
        const char* name;
        QStringList command;
        QByteArray shown; // how the value is printed
    } rows[] = {
        {"get", getHostName(), kShown},
        {"status", {s("status"), s("127.0.0.1")}, "Host Name: " + kShown},
        {"smb list", {s("smb"), s("list"), s("127.0.0.1")}, kShown},
        {"ftp show, folders", {s("ftp"), s("show"), s("127.0.0.1")}, kShown},
        {"ftp show, accounts", {s("ftp"), s("show"), s("127.0.0.1")}, "\\x1b[2J<b>&amp;\\x07 "},
        {"disk show", {s("disk"), s("show"), s("127.0.0.1")}, "  " + kShown + "\n"},
    };
    std::vector<Case> cases;
    for (const auto& r : rows) {
        for (const bool json : {false, true}) {
            const QStringList command = json ? r.command + QStringList{s("--json")} : r.command;
            Case c =
                wireCase(std::string(r.name) + (json ? ", --json" : ""), Reply{withLength("HTTP/1.0 200 OK", page)},
                         {.exitCode = 0, .out = json ? QByteArray() : r.shown, .outContains = true}, command);
            c.check = [json, name = std::string(r.name)](const Measured& m) {
                if (!json) {
                    expectNoControlBytes(m.run.out);
                    return;
                }
                QJsonParseError error{};
                const QJsonDocument document = QJsonDocument::fromJson(m.run.out, &error);
                ASSERT_EQ(error.error, QJsonParseError::NoError) << printable(m.run.out).toStdString();
                const QString raw =
                    QString::fromUtf8(name == "ftp show, accounts" ? QByteArray("\x1b[2J<b>&amp;\x07") : kHostile);
                EXPECT_TRUE(
                    jsonHolds(document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object()), raw))
                    << "the value as the unit sent it: " << printable(m.run.out).toStdString();
            };
            cases.push_back(std::move(c));
        }
    }
    runTable("terminal", cases);
}

// ---- 8 MiB

TEST(HostileCli, ValuesAtTheReadCap) {
    const QByteArray frame = "<HTML>\r\nhost_name=\"\";\r\n";
    const QByteArray big(kReadCap - 4096 - frame.size(), 'v');
    const QByteArray bigPage = "<HTML>\r\nhost_name=\"" + big + "\";\r\n";
    const QByteArray overPage = "<HTML>\r\nhost_name=\"" + QByteArray(kReadCap, 'v') + "\";\r\n";
    runTable(
        "8 MiB",
        {
            wireCase("a value just under the cap", Reply{withLength("HTTP/1.0 200 OK", bigPage)},
                     {.exitCode = 0, .out = big + "\n", .deadlineMs = kAtTheCapMs, .growthMiB = kAtTheCapGrowthMiB}),
            wireCase("the same for status", Reply{withLength("HTTP/1.0 200 OK", bigPage)},
                     {.exitCode = 0,
                      .out = "Host Name: " + big.left(1000),
                      .outContains = true,
                      .deadlineMs = kAtTheCapMs,
                      .growthMiB = kAtTheCapGrowthMiB},
                     {s("status"), s("127.0.0.1")}),
            wireCase("the same page, printed", Reply{withLength("HTTP/1.0 200 OK", bigPage)},
                     {.exitCode = 0, .out = bigPage, .deadlineMs = kAtTheCapMs, .growthMiB = kAtTheCapGrowthMiB},
                     {s("page"), s("127.0.0.1")}),
            wireCase("the same without a length", Reply{okHeader() + bigPage},
                     {.exitCode = 0, .out = big + "\n", .deadlineMs = kAtTheCapMs, .growthMiB = kAtTheCapGrowthMiB}),
            wireCase(
                "beyond the cap, with its length", Reply{withLength("HTTP/1.0 200 OK", overPage)},
                {.exitCode = 3, .out = kConnectionFail, .deadlineMs = kAtTheCapMs, .growthMiB = kAtTheCapGrowthMiB}),
            wireCase(
                "beyond the cap, without a length", Reply{okHeader() + overPage},
                {.exitCode = 3, .out = kConnectionFail, .deadlineMs = kAtTheCapMs, .growthMiB = kAtTheCapGrowthMiB}),
            wireCase(
                "beyond the cap, chunked",
                Reply{okHeader("Transfer-Encoding: chunked\r\n") + QByteArray::number(overPage.size(), 16) + "\r\n" +
                      overPage + "\r\n0\r\n\r\n"},
                {.exitCode = 3, .out = kConnectionFail, .deadlineMs = kAtTheCapMs, .growthMiB = kAtTheCapGrowthMiB}),
        });
}

// ---- the simulator's faults, through the commands

Case simCase(std::string name, QStringList simOptions, QStringList command, Expect expect, QByteArray input = {}) {
    return {std::move(name),
            [simOptions, command, input](int timeoutMs) {
                const quint16 discovery = TestSupport::freeUdpPort();
                TestSupport::SimProcess sim(
                    QStringList{s("--units"), s("2"), s("--discovery-port"), QString::number(discovery)} + simOptions);
                Measured m;
                if (!sim.start())
                    return m;
                QTemporaryDir dir;
                QStringList arguments;
                for (const QString& argument : command) {
                    if (argument == QLatin1String("%IMAGE")) {
                        QFile image(dir.filePath(s("fw.bin")));
                        image.open(QIODevice::WriteOnly);
                        image.write(QByteArray(256 * 1024, '\x5a'));
                        image.close();
                        arguments << image.fileName();
                    } else {
                        arguments << argument;
                    }
                }
                arguments << s("--discovery-port") << QString::number(discovery) << s("--device-port")
                          << QString::number(sim.devicePort()) << s("-p") << s("admin");
                m.run = TestSupport::runCliWithInput(arguments, input, measuredEnvironment(), timeoutMs);
                return m;
            },
            std::move(expect)};
}

TEST(HostileCli, SimulatorFaults) {
    const QStringList scan{s("scan"), s("--wait"), s("0.7")};
    const QByteArray unitOne = "127.0.0.2   ZurEdor-1  Group-1";
    runTable(
        "simulator",
        {
            simCase("--web-silent: login", {s("--web-silent")}, {s("login"), s("127.0.0.2")},
                    {.exitCode = 3, .out = kLoginFail, .deadlineMs = kBoundedMs, .minMs = 4400}),
            simCase("--web-silent: status", {s("--web-silent")}, {s("status"), s("127.0.0.2")},
                    {.exitCode = 3, .out = kConnectionFail, .deadlineMs = kBoundedMs, .minMs = 4400}),
            simCase("--web-silent on unit 2 only: unit 1 answers", {s("--web-silent"), s("--web-fault-units"), s("2")},
                    {s("get"), s("127.0.0.2"), s("host_name")}, {.exitCode = 0, .out = "ZurEdor-1\n"}),
            simCase("--web-drop 3: login", {s("--web-drop"), s("3")}, {s("login"), s("127.0.0.2")},
                    {.exitCode = 0, .out = "OK\n"}),
            // A change is sent once: a dropped connection is no answer, as in the window.
            simCase("--web-drop 3: set-identity", {s("--web-drop"), s("3")},
                    {s("set-identity"), s("127.0.0.2"), s("NAS"), s("GRP")},
                    {.exitCode = 3, .out = kNoAnswer, .deadlineMs = kBoundedMs}),
            simCase("--web-delay 2000: status", {s("--web-delay"), s("2000")}, {s("status"), s("127.0.0.2")},
                    {.exitCode = 0,
                     .out = "Host Name: ZurEdor-1\n",
                     .outContains = true,
                     .deadlineMs = kBoundedMs,
                     .minMs = 1800}),
            simCase("--web-delay 60000: get", {s("--web-delay"), s("60000")},
                    {s("get"), s("127.0.0.2"), s("host_name")},
                    {.exitCode = 3, .out = kConnectionFail, .deadlineMs = kBoundedMs, .minMs = 4400}),
            simCase("--web-delay 60000: ftp show", {s("--web-delay"), s("60000")},
                    {s("ftp"), s("show"), s("127.0.0.2")},
                    {.exitCode = 3, .out = kConnectionFail, .deadlineMs = kBoundedMs, .minMs = 4400}),
            simCase("--web-stall-upload-after 4096: firmware", {s("--web-stall-upload-after"), s("4096")},
                    {s("firmware"), s("127.0.0.2"), s("%IMAGE"), s("--yes"), s("--no-reboot")},
                    {.exitCode = 1, .out = "Upload fail!\n", .deadlineMs = 17000}),
            simCase("--web-refuse-ftp 1: anonymous, sent again", {s("--web-refuse-ftp"), s("1")},
                    {s("ftp"), s("anonymous"), s("127.0.0.2"), s("enable"), s("ro"), s("Documents")},
                    {.exitCode = 0, .out = "OK\n", .deadlineMs = kBoundedMs}),
            simCase("--disk-fix-disabled: disk clear", {s("--disk-fix-disabled")},
                    {s("disk"), s("clear"), s("127.0.0.2"), s("--yes")},
                    {.exitCode = 1, .out = "", .outContains = true}),
            simCase("--malformed all: scan", {s("--malformed"), s("all")}, scan,
                    {.exitCode = 0, .out = unitOne, .outContains = true}),
            simCase("--no-answer --malformed all: scan", {s("--no-answer"), s("--malformed"), s("all")}, scan,
                    {.exitCode = 0,
                     .out = "IP Address  HD Name  Group Name  Firmware Version\n",
                     .errHas = "no unit answered within 0.7 s"}),
            simCase("--answer-twice: scan", {s("--answer-twice")}, scan,
                    {.exitCode = 0, .out = unitOne, .outContains = true}),
            simCase("--flood 20000: scan", {s("--flood"), s("20000")}, scan,
                    {.exitCode = 0, .out = unitOne, .outContains = true}),
            simCase("--rate 20: scan", {s("--rate"), s("20")}, scan,
                    {.exitCode = 0, .out = unitOne, .outContains = true}),
            simCase("--delay 60000: scan ends at its wait", {s("--delay"), s("60000")}, scan,
                    {.exitCode = 0,
                     .out = "IP Address  HD Name  Group Name  Firmware Version\n",
                     .errHas = "no unit answered",
                     .deadlineMs = kQuickMs}),
            simCase("control bytes in the host name: scan", {s("--host-name"), s("\x1b[2J<b>&amp;\x07%n")}, scan,
                    {.exitCode = 0, .out = "127.0.0.2   \\x1b[2J<b>&amp;\\x071", .outContains = true}),
        });
}

} // namespace
