// What closing a profile with 200 group windows writes into its settings
// file: every group window's section (window state, sort, units, widths,
// visibility: 21 keys) and the main window's keys (tab order of 200 tabs,
// sizes, modes, rules pane, its own window state, search history), in the
// write scopes the program closes with (one for the end of the profile,
// one inside it per group window). Timed for a fresh file, for a file whose
// every value changes, and for a close that finds every value as it was;
// beside them the cost of one write into the full file outside a scope, of
// reading and rewriting that file once, and the floor: one fsync'd atomic
// rewrite of the full file. The run ends with each close beside the floor,
// the ratio and its goal.
#include "ExtIniFiles.h"
#include "Profiles.h"
#include "StringLists.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <string>
#include <unistd.h>

namespace {

constexpr int Groups = 200;
int g_writes = 0;

// The scope of a handler's writes, as the program's close handlers use it.
using HandlerScope = ProfileWriteBatch;

void write(TExtIniFile &ini, const QString &section, const QString &key, int value)
{
    ini.WriteInteger(section, key, value);
    ++g_writes;
}

void writeText(TExtIniFile &ini, const QString &section, const QString &key, const QString &value)
{
    ini.WriteString(section, key, value);
    ++g_writes;
}

// One close of the profile; `variant` changes every value.
void closeProfile(TProfile &profile, int variant)
{
    HandlerScope closing;
    TExtIniFile &ini = *profile.Ini;
    const QString p = QStringLiteral("profile");
    write(ini, p, "groupwindowmode", 1);
    for (int g = 0; g < Groups; ++g) {
        HandlerScope windowClosing;
        const QString s = QStringLiteral("$group%1").arg(g);
        ini.WriteRect(s, "win_pos", TRect{10 + g + variant, 20, 400 + variant, 300});
        write(ini, s, "win_state", 0);
        writeText(ini, s, "win_font_name", "DejaVu Sans");
        write(ini, s, "win_font_size", 9 + variant % 3);
        write(ini, s, "sortfield", (1 + variant) % 6);
        write(ini, s, "sorttype", 1);
        for (int k = 1; k <= 4; ++k)
            write(ini, s, QStringLiteral("col%1_du").arg(k), 1024);
        for (int k = 0; k <= 5; ++k)
            write(ini, s, QStringLiteral("col%1_width").arg(k), 60 + k + variant);
        for (int k = 1; k <= 5; ++k)
            write(ini, s, QStringLiteral("col%1_visible").arg(k), 1);
        ++g_writes;
    }
    for (int t = 0; t < Groups; ++t) {
        profile.SaveTabOrderEntry(t, (t + variant) % Groups);
        ++g_writes;
    }
    write(ini, p, "sidebarsize", 150 + variant);
    write(ini, p, "ruleview_docking", 1);
    write(ini, p, "ruleview_align", 1);
    ini.WriteRect(p, "ruleview_pos", TRect{0, 0, 170 + variant, 223});
    writeText(ini, p, "ruleview_font_name", "DejaVu Sans");
    write(ini, p, "ruleview_font_size", 9);
    ini.WriteRect(p, "mainwin_pos", TRect{40, 40, 1023 + variant, 767});
    write(ini, p, "mainwin_state", 0);
    writeText(ini, p, "mainwin_font_name", "DejaVu Sans");
    write(ini, p, "mainwin_font_size", 9);
    g_writes += 2;
    profile.SetGraphSize(TPoint{200 + variant, 140});
    g_writes += 2;
    TStringList history;
    for (int i = 0; i < 10; ++i)
        history.Add(QStringLiteral("course %1").arg(i + variant));
    profile.SaveStrings(history, p, "srchhis");
    g_writes += 10;
    write(ini, p, "srchflags", 4);
    write(ini, p, "toolbarvisible", 1);
}

struct ProfileDir {
    ProfileDir()
    {
        HomeDir = dir.path() + u'/';
        profile.OpenProfile(1);
    }
    QTemporaryDir dir;
    TProfile profile;
};

void report(benchmark::State &state, const TProfile &profile, int writesPerClose)
{
    state.counters["writes"] = writesPerClose;
    // Seconds per write (shown with its SI prefix: "150u" is 150 microseconds).
    state.counters["per_write"] = benchmark::Counter(
        writesPerClose, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["file_kB"] = double(QFile(profile.ProfilePath()).size()) / 1024.0;
}

void BM_CloseProfileFreshFile(benchmark::State &state)
{
    int writes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto d = std::make_unique<ProfileDir>();
        g_writes = 0;
        state.ResumeTiming();
        closeProfile(d->profile, 0);
        state.PauseTiming();
        writes = g_writes;
        report(state, d->profile, writes);
        d.reset();
        state.ResumeTiming();
    }
}

void BM_CloseProfileEveryValueChanged(benchmark::State &state)
{
    ProfileDir d;
    closeProfile(d.profile, 0);
    int variant = 1;
    for (auto _ : state) {
        g_writes = 0;
        closeProfile(d.profile, variant++);
    }
    report(state, d.profile, g_writes);
}

void BM_CloseProfileNothingChanged(benchmark::State &state)
{
    ProfileDir d;
    closeProfile(d.profile, 0);
    for (auto _ : state) {
        g_writes = 0;
        closeProfile(d.profile, 0);
    }
    report(state, d.profile, g_writes);
}

// One changed value written into the full file, outside any scope.
void BM_OneWriteIntoTheFullFile(benchmark::State &state)
{
    ProfileDir d;
    closeProfile(d.profile, 0);
    int v = 0;
    for (auto _ : state)
        d.profile.Ini->WriteInteger("$group199", "col5_width", ++v);
    state.counters["file_kB"] = double(QFile(d.profile.ProfilePath()).size()) / 1024.0;
}

// The floor of any write: read the full file and write it back once
// (temporary file and rename).
void BM_ReadAndRewriteTheFullFileOnce(benchmark::State &state)
{
    ProfileDir d;
    closeProfile(d.profile, 0);
    const QByteArray path = QFile::encodeName(d.profile.ProfilePath());
    const QByteArray tmp = path + ".copy";
    for (auto _ : state) {
        QFile in(QString::fromLocal8Bit(path));
        in.open(QIODevice::ReadOnly);
        const QByteArray content = in.readAll();
        in.close();
        const int fd = ::open(tmp.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        benchmark::DoNotOptimize(::write(fd, content.constData(), size_t(content.size())));
        ::close(fd);
        ::rename(tmp.constData(), path.constData());
    }
}

// The floor of a close: the full file written once as a new file, made
// durable and renamed over the old one.
void BM_FsyncedAtomicRewriteOfTheFullFile(benchmark::State &state)
{
    ProfileDir d;
    closeProfile(d.profile, 0);
    const QByteArray path = QFile::encodeName(d.profile.ProfilePath());
    const QByteArray tmp = path + ".copy";
    QFile in(QString::fromLocal8Bit(path));
    in.open(QIODevice::ReadOnly);
    const QByteArray content = in.readAll();
    for (auto _ : state) {
        const int fd = ::open(tmp.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        benchmark::DoNotOptimize(::write(fd, content.constData(), size_t(content.size())));
        ::fsync(fd);
        ::close(fd);
        ::rename(tmp.constData(), path.constData());
    }
    state.counters["file_kB"] = double(content.size()) / 1024.0;
}

// What opening the profile reads back: the 21 keys of every group window.
void BM_ReadGroupSectionsOfTheFullFile(benchmark::State &state)
{
    ProfileDir d;
    closeProfile(d.profile, 0);
    TExtIniFile &ini = *d.profile.Ini;
    for (auto _ : state) {
        for (int g = 0; g < Groups; ++g) {
            const QString s = QStringLiteral("$group%1").arg(g);
            benchmark::DoNotOptimize(ini.ReadRect(s, "win_pos", TRect{}));
            for (int k = 0; k < 20; ++k)
                benchmark::DoNotOptimize(ini.ReadInteger(s, "col5_width", 0));
        }
    }
    state.counters["reads"] = Groups * 21;
}

} // namespace

BENCHMARK(BM_CloseProfileFreshFile)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_CloseProfileEveryValueChanged)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_CloseProfileNothingChanged)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_OneWriteIntoTheFullFile)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadAndRewriteTheFullFileOnce)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FsyncedAtomicRewriteOfTheFullFile)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadGroupSectionsOfTheFullFile)->Unit(benchmark::kMillisecond)->Iterations(3);

namespace {

// The console report (in colour on a terminal), keeping each benchmark's
// real time per iteration.
class KeepingReporter : public benchmark::ConsoleReporter {
public:
    KeepingReporter() : ConsoleReporter(::isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs)
            if (run.run_type == Run::RT_Iteration)
                seconds[run.run_name.function_name] =
                    run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> seconds;
};

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    KeepingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const auto &t = reporter.seconds;
    const auto floor = t.find("BM_FsyncedAtomicRewriteOfTheFullFile");
    if (floor == t.end() || floor->second <= 0)
        return 0;
    std::printf("\nClose against the floor, one fsync'd atomic rewrite of the same file: %.3f ms\n",
                floor->second * 1e3);
    std::printf("%-32s %10s %10s %8s %8s\n", "close", "ms", "floor ms", "ratio", "goal");
    const struct {
        const char *name, *benchmark;
        double goal;   // 0: none
    } rows[] = {
        {"every value changed", "BM_CloseProfileEveryValueChanged", 50},
        {"nothing changed", "BM_CloseProfileNothingChanged", 20},
        {"fresh file", "BM_CloseProfileFreshFile", 0},
    };
    for (const auto &row : rows) {
        const auto it = t.find(row.benchmark);
        if (it == t.end())
            continue;
        const double ratio = it->second / floor->second;
        char goal[32] = "-";
        if (row.goal > 0)
            std::snprintf(goal, sizeof goal, "%.0fx %s", row.goal, ratio <= row.goal ? "met" : "MISSED");
        std::printf("%-32s %10.3f %10.3f %7.1fx %8s\n", row.name, it->second * 1e3, floor->second * 1e3, ratio, goal);
    }
    return 0;
}
