// A child process for the process and program tests, started by them and ended by them.
//   process_probe hold MIB          keeps MIB mebibytes resident, prints "ready", waits to be killed
//   process_probe args FILE ARG...  writes each ARG followed by a NUL to FILE, then exits
//   process_probe exit MIB          touches MIB mebibytes and exits at once
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

int main(int argc, char** argv) {
    if (argc == 3 && std::string_view(argv[1]) == "hold") {
        // Never outlive the test, even one that crashes before it can kill us.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() == 1) return 1;
        const std::size_t bytes = std::strtoull(argv[2], nullptr, 10) << 20;
        auto* memory = static_cast<volatile char*>(std::malloc(bytes));
        if (memory == nullptr) return 1;
        // Touch every page, so that all of it is resident.
        for (std::size_t i = 0; i < bytes; i += 4096) memory[i] = 1;
        std::fputs("ready\n", stdout);
        std::fflush(stdout);
        for (;;) ::pause();
    }
    if (argc == 3 && std::string_view(argv[1]) == "exit") {
        // The memory makes the end slow: the kernel takes it apart after the process has let go of
        // it, while the process still shows as running. Kept (static) rather than freed, so that it
        // is still there to take apart.
        const std::size_t bytes = std::strtoull(argv[2], nullptr, 10) << 20;
        static volatile char* memory = static_cast<volatile char*>(std::malloc(bytes));
        if (memory == nullptr) return 1;
        for (std::size_t i = 0; i < bytes; i += 4096) memory[i] = 1;
        return 0;
    }
    if (argc >= 3 && std::string_view(argv[1]) == "args") {
        // Written aside and renamed, so a reader never sees half of it.
        const std::string file = argv[2];
        {
            std::ofstream out(file + ".part", std::ios::binary);
            for (int i = 3; i < argc; ++i) out << argv[i] << '\0';
        }
        return std::rename((file + ".part").c_str(), file.c_str()) == 0 ? 0 : 1;
    }
    std::fputs("usage: process_probe hold MIB | args FILE ARG... | exit MIB\n", stderr);
    return 2;
}
