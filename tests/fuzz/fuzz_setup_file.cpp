// libFuzzer target for the setup file loader: any bytes at the setup path must load
// without a crash, leave every limited setting in its range and be rewritten as a whole
// 6,170-byte record that loads back to the same settings.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "config/setup_file.h"
#include "platform/file_services.h"

namespace {

// A private directory for the setup file, removed when the fuzzer exits.
class FuzzDir {
public:
    FuzzDir() {
        char dir[] = "/tmp/vx_fuzz_setup.XXXXXX";
        if (!mkdtemp(dir)) std::abort();
        dir_ = dir;
    }
    ~FuzzDir() {
        ::unlink(file().c_str());
        ::rmdir(dir_.c_str());
    }
    std::string file() const { return dir_ + "/vormix.set"; }

private:
    std::string dir_;
};

const std::string& setupPath() {
    static const FuzzDir dir;
    static const std::string path = dir.file();
    return path;
}

void check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string& path = setupPath();
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    vx::resetSetup();
    vx::loadColourDefaults(0);
    const vx::SetupLoad load = vx::loadSetup(path);
    check(load.saved);
    const vx::SetupRecord loaded = vx::setup();
    check(vx::fieldText(loaded.versionText) == vx::kSetupVersion);
    check(loaded.darkScreenMinutes >= 1 && loaded.darkScreenMinutes <= 29999);
    check(loaded.tabWidth >= 1 && loaded.tabWidth <= 29);
    check(loaded.startLayout >= 0 && loaded.startLayout <= 3);
    check(loaded.screenMode >= 0 && loaded.screenMode <= 6);
    check(loaded.keyLayout >= 0 && loaded.keyLayout <= 2);

    auto written = vx::fs::read_whole_file(path);
    check(written.ok() && written.value.size() == vx::kSetupRecordSize);
    check(written.value == vx::serializeSetup(loaded));

    // A second load of what was written changes nothing.
    vx::resetSetup();
    check(vx::loadSetup(path).file == vx::SetupFileState::Complete);
    check(vx::setup() == loaded);
    return 0;
}
