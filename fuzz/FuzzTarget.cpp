// One libFuzzer target: FUZZ_TARGET_NAME names the check it runs.
#include "FuzzChecks.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Looked up once per process; an unknown FUZZ_TARGET_NAME aborts on the very first input.
    static const FuzzChecks::Check check = FuzzChecks::find(FUZZ_TARGET_NAME);
    if (!check) {
        std::fprintf(stderr, "no fuzz check named %s\n", FUZZ_TARGET_NAME);
        std::abort();
    }
    // fromRawData wraps libFuzzer's buffer without copying, so the check must not keep the data
    // past this call; a non-empty answer is printed and aborts, which libFuzzer reports as a
    // crash.
    const QString broken = check(QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size)));
    if (!broken.isEmpty()) {
        std::fprintf(stderr, "%s: %s\n", FUZZ_TARGET_NAME, broken.toUtf8().constData());
        std::abort();
    }
    return 0;
}
