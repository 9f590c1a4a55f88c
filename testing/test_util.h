// Helpers shared by the unit tests.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <regex>
#include <string>
#include <string_view>

#include "host/console.h"
#include "host/files.h"
#include "output/report_pass.h"
#include "run/failure_report.h"
#include "testing/fixture.h"
#include "testing/test_host.h"

namespace galdern::kit {

// What a drive does to the writes of a report: how much room the disk has, and a fault that
// each write (after the first `cleanWrites` of the run) or each emptying raises.
struct DriveFaults {
  std::size_t room = SIZE_MAX;
  std::optional<FailureCode> write;
  int cleanWrites = 0;
  std::optional<FailureCode> truncate;
};

// A file that takes only as many bytes as the disk has room for.
class FillingFile final : public DelegatingFile {
 public:
  FillingFile(std::unique_ptr<File> real, DriveFaults& drive)
      : DelegatingFile(std::move(real)), drive_(drive) {}
  std::size_t Write(std::span<const char> bytes, SourceLocation where) override {
    if (drive_.write && drive_.cleanWrites-- <= 0) RaiseFailure(*drive_.write, where);
    std::size_t taken = std::min(bytes.size(), drive_.room);
    drive_.room -= taken;
    return DelegatingFile::Write(bytes.first(taken), where);
  }
  void Truncate(SourceLocation where) override {
    if (drive_.truncate) RaiseFailure(*drive_.truncate, where);
    DelegatingFile::Truncate(where);
  }

 private:
  DriveFaults& drive_;
};

// The real file system with, when set, a drive that fills up or fails (drive).
class TestFiles final : public MachineFiles {
 public:
  std::optional<DriveFaults> drive;
  int syncs = 0;                         // calls of SyncToDisk
  std::optional<FailureCode> syncFault;  // what SyncToDisk raises

  std::unique_ptr<File> Open(std::string_view name, Access access, SourceLocation where) override {
    std::unique_ptr<File> file = MachineFiles::Open(name, access, where);
    if (!drive || access != Access::kWrite) return file;
    return std::make_unique<FillingFile>(std::move(file), *drive);
  }
  void SyncToDisk(SourceLocation where) override {
    ++syncs;
    MachineFiles::SyncToDisk(where);
    if (syncFault) RaiseFailure(*syncFault, where);
  }
};

// What a run of a test goes through: the real files, and a console of the test's own.
struct TestHost {
  TestConsole console;
  TestFiles files;
};

// The code of the failure that action raises; nothing when it raises none.
inline std::optional<FailureCode> FailureOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const RunFailure& failure) {
    return failure.code();
  }
  return std::nullopt;
}

// Code page 437 shown as UTF-8, control bytes as <1B>, line ends as they are.
inline std::string Readable(std::string_view bytes) {
  std::string shown;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
      shown += "<CRLF>\n";
      ++i;
    } else if (c < 0x20 || c == 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "<%02X>", c);
      shown += hex;
    } else if (c < 0x80) {
      shown += static_cast<char>(c);
    } else {
      shown += kit::FromCp437(std::string(1, static_cast<char>(c)));
    }
  }
  return shown;
}

// Compares byte for byte; on a difference shows the first differing line of both sides.
inline ::testing::AssertionResult SameBytes(std::string_view expected, std::string_view actual) {
  if (expected == actual) return ::testing::AssertionSuccess();
  std::size_t at = 0;
  while (at < expected.size() && at < actual.size() && expected[at] == actual[at]) ++at;
  auto lineAround = [at](std::string_view text) {
    std::size_t start = text.rfind('\n', at == 0 ? 0 : at - 1);
    start = (start == std::string_view::npos || at == 0) ? 0 : start + 1;
    std::size_t end = text.find('\n', at);
    return Readable(text.substr(start, end == std::string_view::npos ? end : end - start + 1));
  };
  return ::testing::AssertionFailure()
         << "first difference at byte " << at << " (expected " << expected.size() << " bytes, got "
         << actual.size() << ")\n  expected: " << lineAround(expected)
         << "\n  actual:   " << lineAround(actual);
}

// The number of line ends and the bytes besides them.
struct LineCount {
  std::size_t lineEnds = 0;
  std::size_t otherBytes = 0;
};

inline LineCount CountLines(std::string_view bytes) {
  LineCount count;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
      ++count.lineEnds;
      ++i;
    } else {
      ++count.otherBytes;
    }
  }
  return count;
}

// Writes one report pass into the current directory and returns the file's bytes.
inline std::string ReportPassBytes(void (*write)(const ReportInputs&, ReportVariant),
                                   const RankTable& table, ReportVariant variant,
                                   std::string_view bbsName = "") {
  TestHost host;
  Channels channels(host.files, host.console);
  std::string shown;
  ReportInputs inputs{host.console, channels, table,
                      "",           bbsName,  [&shown](std::string_view name) { shown = name; }};
  write(inputs, variant);
  return kit::ReadFile(shown);
}

// The first group of a failure location that names a failing call in this source file
// ("src/output/channel.cpp"), as the failure report numbers its files.
inline std::string FileNumber(std::string_view sourceFile) {
  std::span<const std::string_view> files = NumberedSourceFiles();
  auto found = std::find(files.begin(), files.end(), sourceFile);
  EXPECT_NE(found, files.end()) << sourceFile << " has no number";
  char number[8];
  std::snprintf(number, sizeof number, "%04X", static_cast<unsigned>(found - files.begin() + 1));
  return number;
}

}  // namespace galdern::kit
