// Lists an archive's entries, then extracts one of them into a folder.
//   list_and_extract ARCHIVE [ENTRY FOLDER]
#include <quorvane/quorvane.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  // One argument lists, three list and extract; ENTRY without FOLDER is refused.
  if (argc != 2 && argc != 4) {
    std::fprintf(stderr, "usage: list_and_extract ARCHIVE [ENTRY FOLDER]\n");
    return 1;
  }
  // Errors from opening, listing or extracting arrive as one exception type and end in exit code
  // 1, as wrong usage does.
  try {
    const quorvane::Archive archive = quorvane::Archive::Open(argv[1]);
    std::printf("%s archive, %zu entries\n",
                archive.method() == quorvane::Method::kZlib ? "zlib" : "store",
                archive.entries().size());
    for (const quorvane::Entry& entry : archive.entries()) {
      std::printf("%10llu %10llu %s%s\n", static_cast<unsigned long long>(entry.size),
                  static_cast<unsigned long long>(entry.packed_size), entry.name.c_str(),
                  entry.is_folder ? " (folder)" : "");
    }
    if (argc == 2) return 0;
    quorvane::ExtractOptions options;
    // ENTRY is used as an include pattern, so it need not match exactly one entry.
    options.include = {argv[2]};
    const quorvane::ExtractReport report = archive.Extract(argv[3], options);
    for (const quorvane::EntryReport& entry : report.entries) {
      std::printf("%s: %s\n", entry.name_bytes.c_str(), entry.text.c_str());
    }
    // Gives 2 when an entry was not extracted in full or ENTRY matched nothing; without the second
    // test a mistyped name could pass for success.
    return report.complete() && report.unmatched_patterns.empty() ? 0 : 2;
  } catch (const quorvane::Error& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
}
