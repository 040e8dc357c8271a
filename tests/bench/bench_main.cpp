// The benchmark suite: every benchmark runs in a scratch folder of its own, made in the
// current folder (the work file and the copies need disk, not memory) and removed at the end.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>

int main(int argc, char** argv) {
    char pattern[] = "tilemap13-bench-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) {
        std::perror("tilemap13 bench: scratch folder");
        return 1;
    }
    const std::filesystem::path folder = std::filesystem::absolute(pattern);
    std::filesystem::current_path(folder);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::current_path(folder.parent_path());
    std::filesystem::remove_all(folder);
    return 0;
}
