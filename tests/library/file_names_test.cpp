// File names for the user: the sanitizer, the unique candidates, the
// create-new writers and the Downloads folder.
#include "library/file_names.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "library/downloads.h"
#include "library/text.h"
#include "library/unique_files.h"
#include "support/temp_dir.h"

namespace quorvel::library {
namespace {

namespace fs = std::filesystem;
using quorvel::testing::TempDir;

std::string repeat(std::string_view s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// Counts characters by decoding UTF-8. The cap is checked in characters, while the byte cap is
// checked through std::string::size.
std::size_t chars(std::string_view s) { return decode_utf8(s).size(); }

TEST(SanitizeFileName, Table) {
  // cjk3 is three characters of three bytes each (9 bytes), so ".cjk3" is 10 bytes. cjk4 adds a
  // fourth character, so its extension with the dot is 13 bytes.
  const std::string cjk3 = "\xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97";  // three 3-byte characters
  const std::string cjk4 = cjk3 + "\xE5\xAD\x97";
  struct Case {
    const char* name;
    std::string input;
    std::string expected;
  };
  // Worked cuts. 200 'a' + ".md" becomes 117 + 3 = 120 characters. With the 13-byte
  // ".abcdefghijkl", the name is cut to 120 characters and the extension is lost. For 110 'a' + 20
  // blanks + ".md", the 117-character stem ends in 7 blanks, which are removed. The 100 three-byte
  // characters + ".md" come to 103 characters but 303 bytes, and the result is 79×3 + 3 = 240
  // bytes. A reserved device name is prefixed with "_" when it is the part before the first dot,
  // ignoring blanks before that dot.
  const Case cases[] = {
      {"forbidden characters dropped", "a/b:c?.txt", "abc.txt"},
      {"every forbidden character", "x\"*/:<>?\\|y", "xy"},
      {"control characters dropped", std::string("a\x01\tb\x7f") + "\xC2\x85" + "c", "abc"},
      {"blanks and dots trimmed at both ends", "  ..x..  ", "x"},
      {"inner blanks and dots kept", "a . b.md", "a . b.md"},
      {"unicode white space trimmed", "\xE3\x80\x80name\xC2\xA0", "name"},
      {"empty", "", "quorvel-export"},
      {"only dots", "...", "quorvel-export"},
      {"only blanks", "   ", "quorvel-export"},
      {"only forbidden", "???", "quorvel-export"},
      {"reserved with extension", "con.txt", "_con.txt"},
      {"reserved alone", "CON", "_CON"},
      {"reserved before two extensions", "con.tar.gz", "_con.tar.gz"},
      {"reserved printer port", "Lpt1", "_Lpt1"},
      {"reserved with a blank before the dot", "CON .txt", "_CON .txt"},
      {"COM0 is not reserved", "COM0.txt", "COM0.txt"},
      {"CONIN is not reserved", "CONIN", "CONIN"},
      {"console is not reserved", "console.txt", "console.txt"},
      {"short extension kept when cut", repeat("a", 200) + ".md", repeat("a", 117) + ".md"},
      {"long extension lost when cut", repeat("a", 200) + ".abcdefghijkl", repeat("a", 120)},
      {"white space at the cut removed", repeat("a", 110) + repeat(" ", 20) + ".md",
       repeat("a", 110) + ".md"},
      {"CJK extension of 10 bytes kept", repeat("b", 130) + "." + cjk3, repeat("b", 116) + "." + cjk3},
      {"CJK extension of 13 bytes lost", repeat("b", 130) + "." + cjk4, repeat("b", 120)},
      {"120 characters pass unchanged", repeat("c", 120), repeat("c", 120)},
      // 100 three-byte characters are within 120 characters but not within the
      // byte cap: cut to 80 characters (240 bytes), the extension kept.
      {"byte cap keeps the extension", repeat("\xE4\xB8\xAD", 100) + ".md",
       repeat("\xE4\xB8\xAD", 79) + ".md"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(sanitize_file_name(c.input), c.expected);
  }
  // 116 'b' + "." + three characters is exactly 120 characters, even though the extension takes 9
  // bytes.
  EXPECT_EQ(chars(sanitize_file_name(repeat("b", 130) + "." + cjk3)), 120u);
  // "nul." + 130 'x' is 134 characters. The long extension is lost, the name is cut to 120
  // characters, and it still begins with "nul.", so the "_" added after the cut gives 121.
  EXPECT_EQ(sanitize_file_name("nul." + repeat("x", 130)).size(), 121u);  // prefix after the cap
}

// Each generator yields 1000 names, the given name and then " (1)" to " (999)", and then nothing.
// The number goes before the last dot, and a name whose only dot is the first character counts as
// having no extension. An empty name is yielded unchanged first, but the numbered names use
// "quorvel-export".
TEST(UniqueNameCandidates, OrderAndCount) {
  struct Case {
    const char* name;
    std::vector<std::string> first;
    std::string last;
  };
  const Case cases[] = {
      {"report.pdf", {"report.pdf", "report (1).pdf", "report (2).pdf"}, "report (999).pdf"},
      {"minutes.final.md", {"minutes.final.md", "minutes.final (1).md"}, "minutes.final (999).md"},
      {"README", {"README", "README (1)"}, "README (999)"},
      {".hidden", {".hidden", ".hidden (1)"}, ".hidden (999)"},
      {"", {"", "quorvel-export (1)"}, "quorvel-export (999)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto gen = unique_name_candidates(c.name);
    std::vector<std::string> all;
    while (auto n = gen.next()) all.push_back(*n);
    ASSERT_EQ(all.size(), 1000u);
    // The iterator offset is signed, so the size is cast before it is added.
    EXPECT_EQ(std::vector<std::string>(all.begin(), all.begin() + static_cast<long>(c.first.size())),
              c.first);
    EXPECT_EQ(all.back(), c.last);
    EXPECT_FALSE(gen.next());
  }
}

class UniqueFiles : public ::testing::Test {
 protected:
  static std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  static void put(const fs::path& p, std::string_view s) { std::ofstream(p, std::ios::binary) << s; }
  // Views the string's bytes without copying them. The span is only valid while the string it
  // views exists.
  static std::span<const std::uint8_t> bytes(std::string_view s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
  }
  TempDir dir_;
};

// Each write takes the first candidate that is free, and files already written keep their
// contents.
TEST_F(UniqueFiles, WriteTakesTheFirstFreeNameAndNeverOverwrites) {
  const fs::path folder = dir_.path();
  auto first = write_unique_file(folder, "report.pdf", bytes("one"));
  auto second = write_unique_file(folder, "report.pdf", bytes("two"));
  auto third = write_unique_file(folder, "report.pdf", bytes("three"));
  ASSERT_TRUE(first && second && third);
  EXPECT_EQ(*first, folder / "report.pdf");
  EXPECT_EQ(*second, folder / "report (1).pdf");
  EXPECT_EQ(*third, folder / "report (2).pdf");
  EXPECT_EQ(read(folder / "report.pdf"), "one");
  EXPECT_EQ(read(*third), "three");

  // A dangling link holds its name too: nothing is written through it.
  fs::create_symlink(folder / "elsewhere.txt", folder / "link.txt");
  // fs::exists follows links and would call this name free, yet the write moves on to "link
  // (1).txt" and the link target is never created.
  auto beside = write_unique_file(folder, "link.txt", bytes("x"));
  ASSERT_TRUE(beside);
  EXPECT_EQ(*beside, folder / "link (1).txt");
  EXPECT_FALSE(fs::exists(folder / "elsewhere.txt"));
}

// A folder written with a trailing separator (as a user-dirs entry may give
// it) is the same folder, not "outside" it.
TEST_F(UniqueFiles, FolderWithTrailingSeparator) {
  const fs::path folder = dir_ / "dl";
  fs::create_directories(folder);
  const fs::path slashed = fs::path(folder.string() + "/");
  auto written = write_unique_file(slashed, "report.pdf", bytes("one"));
  ASSERT_TRUE(written) << written.error();
  EXPECT_EQ(read(folder / "report.pdf"), "one");
  put(dir_ / "src.ogg", "audio");
  auto copied = copy_to_unique_file(dir_ / "src.ogg", slashed, "report.pdf");
  ASSERT_TRUE(copied) << copied.error();
  EXPECT_EQ(read(folder / "report (1).pdf"), "audio");
  // The refusal text quotes the folder as it was given, trailing separator included.
  auto outside = create_unique_file(slashed, "../escape.txt");
  ASSERT_FALSE(outside);
  EXPECT_EQ(outside.error(), "Refusing to write outside " + slashed.string());
  EXPECT_FALSE(fs::exists(dir_ / "escape.txt"));
}

TEST_F(UniqueFiles, AllCandidatesTakenCreatesNothing) {
  const fs::path folder = dir_.path();
  put(folder / "a.txt", "x");
  // The base name plus "(1)" to "(999)" fill all 1000 candidates. The count of 1000 directory
  // entries after the attempt shows that the failed write created nothing.
  for (int n = 1; n <= 999; ++n) put(folder / ("a (" + std::to_string(n) + ").txt"), "x");
  auto r = write_unique_file(folder, "a.txt", bytes("new"));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Too many files named a.txt in " + folder.string());
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1000);
}

TEST_F(UniqueFiles, Failures) {
  const fs::path folder = dir_.path();
  auto outside = create_unique_file(folder, "../escape.txt");
  ASSERT_FALSE(outside);
  EXPECT_EQ(outside.error(), "Refusing to write outside " + folder.string());

  auto missing = write_unique_file(folder / "absent", "a.txt", bytes("x"));
  ASSERT_FALSE(missing);
  // rfind with position 0 checks that the text starts with the prefix. The rest of the message is
  // the OS description followed by "(os error 2)".
  EXPECT_EQ(missing.error().rfind("Could not create " + (folder / "absent" / "a.txt").string() + ": ", 0), 0u)
      << missing.error();
  EXPECT_NE(missing.error().find("(os error 2)"), std::string::npos);

  auto no_source = copy_to_unique_file(folder / "none.ogg", folder, "copy.ogg");
  ASSERT_FALSE(no_source);
  // A missing source fails before any destination is created, so no empty copy.ogg is left behind.
  EXPECT_EQ(no_source.error(), "Could not read the recording: No such file or directory (os error 2)");
  EXPECT_FALSE(fs::exists(folder / "copy.ogg"));
}

TEST_F(UniqueFiles, CopyStreamsTheWholeFile) {
  const fs::path folder = dir_.path();
  std::string big;
  // The bytes follow i*7 cast to char, giving 30000 bytes of mixed values. A copy that stopped
  // early or changed any byte would not compare equal.
  for (int i = 0; i < 30000; ++i) big += static_cast<char>(i * 7);
  put(folder / "src.ogg", big);
  put(folder / "dst.ogg", "taken");
  auto copied = copy_to_unique_file(folder / "src.ogg", folder, "dst.ogg");
  ASSERT_TRUE(copied);
  EXPECT_EQ(*copied, folder / "dst (1).ogg");
  EXPECT_EQ(read(*copied), big);
  EXPECT_EQ(read(folder / "dst.ogg"), "taken");
  EXPECT_EQ(read(folder / "src.ogg"), big);
}

// A KnownFolders implementation that returns whatever d and p hold, so a test can set either
// folder to unknown with reset().
class FixedFolders final : public KnownFolders {
 public:
  std::optional<fs::path> d, p;
  std::optional<fs::path> downloads() const override { return d; }
  std::optional<fs::path> profile() const override { return p; }
};

// The Downloads folder is preferred and is created when missing, nested folders included. When it
// is unknown, the profile folder is used. When both are unknown, the call fails with the given
// text. When the Downloads path is a regular file, the call fails with "Could not open".
TEST_F(UniqueFiles, DownloadsFolderAndFallbacks) {
  FixedFolders f;
  f.d = dir_ / "dl" / "nested";
  f.p = dir_ / "home";
  EXPECT_EQ(*downloads_folder(f), dir_ / "dl" / "nested");
  EXPECT_TRUE(fs::is_directory(dir_ / "dl" / "nested"));
  f.d.reset();
  EXPECT_EQ(*downloads_folder(f), dir_ / "home");
  f.p.reset();
  auto none = downloads_folder(f);
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error(), "Could not locate a folder to save into: unknown path");
  put(dir_ / "file", "x");
  f.d = dir_ / "file";
  auto blocked = downloads_folder(f);
  ASSERT_FALSE(blocked);
  EXPECT_EQ(blocked.error().rfind("Could not open " + (dir_ / "file").string() + ": ", 0), 0u);
}

TEST(XdgKnownFolders, ReadsUserDirsThenFallsBack) {
  TempDir dir;
  std::map<std::string, std::string> env{{"HOME", (dir / "home").string()},
                                         {"XDG_CONFIG_HOME", (dir / "cfg").string()}};
  // The environment lookup is passed in as a function, so the test controls HOME and
  // XDG_CONFIG_HOME without changing the process environment.
  XdgKnownFolders folders([&](const char* name) -> std::optional<std::string> {
    auto it = env.find(name);
    return it == env.end() ? std::nullopt : std::optional(it->second);
  });
  // With no user-dirs.dirs under XDG_CONFIG_HOME, the result is HOME/Downloads.
  EXPECT_EQ(folders.downloads(), dir / "home" / "Downloads");  // no configuration
  fs::create_directories(dir / "cfg");
  std::ofstream(dir / "cfg" / "user-dirs.dirs") << "# written by xdg-user-dirs-update\n"
                                                   "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                                                   "XDG_DOWNLOAD_DIR=\"$HOME/Téléchargements\"\n";
  // $HOME in the quoted value is replaced by HOME, and the non-ASCII folder name is kept as
  // written.
  EXPECT_EQ(folders.downloads(), dir / "home" / "Téléchargements");
  EXPECT_EQ(folders.profile(), dir / "home");

  struct Case {
    const char* name;
    const char* text;
    std::optional<fs::path> expected;
  };
  // Only a quoted XDG_DOWNLOAD_DIR value is used, and only if it is absolute or starts with $HOME.
  // Every other line gives no folder.
  const Case cases[] = {
      {"absolute", "XDG_DOWNLOAD_DIR=\"/srv/dl\"\n", fs::path("/srv/dl")},
      {"unquoted is ignored", "XDG_DOWNLOAD_DIR=$HOME/dl\n", std::nullopt},
      {"relative is ignored", "XDG_DOWNLOAD_DIR=\"dl\"\n", std::nullopt},
      {"other keys only", "XDG_MUSIC_DIR=\"$HOME/Music\"\n", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(parse_user_dirs_download(c.text, "/home/u"), c.expected);
  }
}

}  // namespace
}  // namespace quorvel::library
