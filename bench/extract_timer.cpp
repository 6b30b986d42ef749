// Extraction: the installer's payload step (each packed resource decoded and
// saved to its file through the toolkit's resource stream, as InstallFiles
// does) against a plain CopyFile of the decoded bytes, each into an empty
// folder, alternately in the same run; and the decoding alone. Two
// payloads: the shipped one (the client and its readme) and a 16 MiB one
// that does not compress, where the rate shows above the start-up noise.
//   extract_timer RUNS WORK_FOLDER
// Prints one line per run and RESULT lines per payload.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/stats.h"
#include "platform/win32/win32_platform.h"
#include "resources/resource_ids.h"
#include "toolkit/resource_stream.h"

namespace {

struct Payload {
  const char* label;
  std::vector<std::string> resources;  // of type DATA
};

void EmptyFolder(const std::string& folder, const std::vector<std::string>& names) {
  CreateDirectoryA(folder.c_str(), nullptr);
  for (const auto& name : names) DeleteFileA((folder + "\\" + name).c_str());
}

double TimeExtract(const Payload& p, const std::string& to) {
  EmptyFolder(to, p.resources);
  const double started = bench::NowMs();
  for (const auto& name : p.resources)
    toolkit::ResourceStream(name, qvr::res::kPayloadType, toolkit::Stored::kLzma)
        .SaveToFile(to + "\\" + name);
  return bench::NowMs() - started;
}

// The decoding alone, into memory.
double TimeDecode(const Payload& p) {
  const double started = bench::NowMs();
  for (const auto& name : p.resources)
    (void)toolkit::ResourceStream(name, qvr::res::kPayloadType, toolkit::Stored::kLzma);
  return bench::NowMs() - started;
}

// The decoded bytes written straight to their files, without the temporary
// file, the flush and the move of the installer's safe replace: shows what
// that safety costs.
double TimePlainWrite(const Payload& p, const std::vector<toolkit::ResourceStream>& decoded,
                      const std::string& to) {
  EmptyFolder(to, p.resources);
  const double started = bench::NowMs();
  for (std::size_t i = 0; i < p.resources.size(); ++i) {
    const std::string& name = p.resources[i];
    const auto bytes = decoded[i].Bytes();
    HANDLE file = CreateFileA((to + "\\" + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    if (file == INVALID_HANDLE_VALUE ||
        !WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr)) {
      std::fprintf(stderr, "extract_timer: plain write failed (%lu)\n", GetLastError());
      std::exit(1);
    }
    CloseHandle(file);
  }
  return bench::NowMs() - started;
}

double TimeCopy(const Payload& p, const std::string& from, const std::string& to) {
  EmptyFolder(to, p.resources);
  const double started = bench::NowMs();
  for (const auto& name : p.resources)
    if (!CopyFileA((from + "\\" + name).c_str(), (to + "\\" + name).c_str(), FALSE)) {
      std::fprintf(stderr, "extract_timer: CopyFile failed (%lu)\n", GetLastError());
      std::exit(1);
    }
  return bench::NowMs() - started;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: extract_timer RUNS WORK_FOLDER\n");
    return 2;
  }
  static platform::win32::Win32Platform system;
  platform::SetCurrent(&system);
  const int runs = std::atoi(argv[1]);
  const std::string work = argv[2];
  const std::string source = work + "\\source", target = work + "\\target";
  CreateDirectoryA(work.c_str(), nullptr);

  const Payload payloads[] = {
      {"shipped", {qvr::res::kPayloadClient, qvr::res::kPayloadReadme}},
      {"16MiB", {"BIG"}},
  };
  try {
    for (const Payload& p : payloads) {
      // The copy's source: the same bytes, as files.
      EmptyFolder(source, p.resources);
      std::vector<toolkit::ResourceStream> decoded;
      for (const auto& name : p.resources) {
        decoded.emplace_back(name, qvr::res::kPayloadType, toolkit::Stored::kLzma);
        decoded.back().SaveToFile(source + "\\" + name);
      }
      TimeExtract(p, target);  // unmeasured: both start from a warm cache
      TimeCopy(p, source, target);
      std::vector<double> extracts, copies, ratios, plain_ratios, decodes;
      for (int run = 0; run < runs; ++run) {
        double extract_ms, copy_ms;
        if (run % 2 == 0) {
          extract_ms = TimeExtract(p, target);
          copy_ms = TimeCopy(p, source, target);
        } else {
          copy_ms = TimeCopy(p, source, target);
          extract_ms = TimeExtract(p, target);
        }
        const double plain_ms = TimePlainWrite(p, decoded, target);
        const double decode_ms = TimeDecode(p);
        std::printf("%s run %d: extract %.2f ms, copy %.2f ms, plain write %.2f ms, decode %.2f ms\n",
                    p.label, run + 1, extract_ms, copy_ms, plain_ms, decode_ms);
        decodes.push_back(decode_ms);
        plain_ratios.push_back(plain_ms / copy_ms);
        extracts.push_back(extract_ms);
        copies.push_back(copy_ms);
        ratios.push_back(extract_ms / copy_ms);
      }
      const std::string prefix = p.label;
      bench::Result((prefix + ".copy_ms").c_str(), bench::Median(copies));
      bench::Result((prefix + ".extract_ms").c_str(), bench::Median(extracts));
      bench::Result((prefix + ".ratio").c_str(), bench::Median(ratios));
      bench::Result((prefix + ".plain_write_ratio").c_str(), bench::Median(plain_ratios));
      bench::Result((prefix + ".decode_ms").c_str(), bench::Median(decodes));
      EmptyFolder(source, p.resources);
      EmptyFolder(target, p.resources);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "extract_timer: %s\n", e.what());
    return 1;
  }
  RemoveDirectoryA(source.c_str());
  RemoveDirectoryA(target.c_str());
  RemoveDirectoryA(work.c_str());
  return 0;
}
