// Writes to a settings file in an endless loop until it is killed: the key
// "value" of the section "state" goes through "<n>:" followed by 200 copies
// of one letter that depends on n, n counting up from the stored value;
// between those writes a key of one of 50 other sections changes, so the
// file keeps changing its size. With "batch" after the file name, each n is
// one IniWriteBatch that also sets "n" of the section "batch" and the 20
// keys of the section "bulk" to n. One byte on standard output says that
// the loop begins, so that a test kills it while it writes, not while it
// starts.
#include "ExtIniFiles.h"
#include "IniTestFiles.h"

#include <cstring>
#include <optional>
#include <unistd.h>

int main(int argc, char **argv)
{
    if (argc < 2)
        return 2;
    const bool batched = argc > 2 && std::strcmp(argv[2], "batch") == 0;
    TIniFile ini(QString::fromLocal8Bit(argv[1]));
    int n = ini.ReadString("state", "value", "0:").section(u':', 0, 0).toInt();
    [[maybe_unused]] ssize_t told = ::write(STDOUT_FILENO, "w", 1);
    for (;;) {
        ++n;
        std::optional<IniWriteBatch> batch;
        if (batched)
            batch.emplace();
        ini.WriteString("state", "value", killTestValue(n));
        ini.WriteInteger(QStringLiteral("$group%1").arg(n % 50), "n", n);
        if (n % 7 == 0)
            ini.DeleteKey(QStringLiteral("$group%1").arg((n + 25) % 50), "n");
        if (batched) {
            ini.WriteInteger("batch", "n", n);
            for (int k = 0; k < 20; ++k)
                ini.WriteInteger("bulk", QStringLiteral("k%1").arg(k), n);
        }
    }
}
