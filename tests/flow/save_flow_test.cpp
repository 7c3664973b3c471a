// Whole runs on the scripted backend with every picture saved: each PNG holds the screen
// as the picture left it and the recipe that renders it again bit for bit; names that
// exist are skipped; a save that fails leaves nothing behind, is told at once on the
// terminal and in the picture's title, and the run goes on.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/picture_saver.h"
#include "app/program.h"
#include "app/save_reports.h"
#include "output/recipe.h"
#include "platform/dimensions.h"
#include "platform/scripted/scripted_services.h"
#include "tests/support/file_contents.h"
#include "tests/support/png_reading.h"
#include "tests/support/temp_folder.h"
#include "render/recipe_pictures.h"
#include "render/scaled_render.h"
#include "render/render_options.h"

namespace apfel {
namespace {

namespace fs = std::filesystem;

// Hands each complete picture to the saver and keeps the screen as it was then.
class RecordingObserver : public PictureObserver {
 public:
  RecordingObserver(const Screen& screen, PictureObserver& next) : screen_(screen), next_(next) {}
  void pictureComplete(const ProgramState& state) override {
    screens.emplace_back(screen_.pixels().begin(), screen_.pixels().end());
    views.push_back(state.view);
    next_.pictureComplete(state);
  }
  std::vector<std::vector<uint8_t>> screens;
  std::vector<View> views;

 private:
  const Screen& screen_;
  PictureObserver& next_;
};

class SaveFlow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(folder_.path().empty());
    dir_ = folder_.path();
  }

  // Three pictures: a drag, a click on one pixel, then Esc in the first corner.
  static void scriptSession(ScriptedServices& services) {
    services.answer("40");
    services.answer("-0.100309074,0.114055455");
    services.pointer = {{100, 60, true}, {419, 300, true}, {419, 300, false},  // polls 0-2
                        {320, 240, true}, {320, 240, false},                   // 3-4
                        {10, 10, false}};
    services.keysAtPoll = {{5, KeyString::character(kEsc)}};
  }

  // The picture apfel-render renders from the PNG's recipe.
  static std::vector<uint8_t> renderFrom(const fs::path& png, View& view) {
    RenderOptions options;
    const std::string path = png.string();
    const char* argv[] = {"apfel-render", "--from", path.c_str(), "--threads", "3"};
    std::ostringstream out, err;
    EXPECT_EQ(parseCommandLine(5, argv, options, out, err), std::nullopt) << err.str();
    Picture picture;
    preparePicture(picture, pictureWindows(options.recipe).back(), options.recipe.z0, options.recipe.depth,
                   options.recipe.scale);
    std::vector<uint8_t> pixels;
    renderScaled(picture, options.compute.kernel->kernel, options.compute.threads,
                 [&pixels](std::span<const uint8_t> row) { pixels.insert(pixels.end(), row.begin(), row.end()); });
    view = picture.view;
    return pixels;
  }

  testing::TempFolder folder_{"apfel-save-test"};
  fs::path dir_;
};

TEST_F(SaveFlow, EverySavedPictureIsTheScreenAndRendersAgainFromItsRecipe) {
  std::ofstream(dir_ / "apfel-0002.png") << "a file of another run";
  ScriptedServices services;
  ProgramState state;
  PictureThreads threads(1);
  scriptSession(services);
  PictureSaver saver(dir_ / "new" / "folder", services.screen);
  SaveReportingServices reporting(services, saver);
  RecordingObserver observer(services.screen, saver);
  EXPECT_EQ(runApfel(reporting, state, threads, referenceKernel, &observer), 0);
  saver.wait();
  EXPECT_TRUE(saver.failures().empty());
  EXPECT_TRUE(saver.allSaved());
  EXPECT_TRUE(services.notices.empty());
  EXPECT_EQ(services.windowTitles.size(), 6u) << "a title for each picture while it is rendered and once it is complete";
  ASSERT_EQ(observer.screens.size(), 3u);

  const fs::path folder = dir_ / "new" / "folder";
  const std::vector<std::string> recipes = {
      "--depth 40 --z0 -0.100309074,0.114055455",
      "--depth 40 --z0 -0.100309074,0.114055455 --zoom 100,60,419,300",
      "--depth 40 --z0 -0.100309074,0.114055455 --zoom 100,60,419,300 --zoom 320,240,320,240",
  };
  for (std::size_t i = 0; i < 3; ++i) {
    const fs::path png = folder / ("apfel-000" + std::to_string(i + 1) + ".png");
    SCOPED_TRACE(png.string());
    const testing::PngContents contents = testing::loadPng(png);
    EXPECT_EQ(contents.width, 640u);
    EXPECT_EQ(contents.height, 480u);
    EXPECT_TRUE(contents.pixels == observer.screens[i]) << "not the screen after the picture";
    EXPECT_EQ(testing::pngText(contents, "apfel"), recipes[i]);
    EXPECT_EQ(testing::pngText(contents, "View"), formatView(observer.views[i]));
    View view;
    EXPECT_TRUE(renderFrom(png, view) == observer.screens[i]) << "not the picture of its recipe";
    EXPECT_EQ(view, observer.views[i]);
  }
}

TEST_F(SaveFlow, NamesThatExistAreSkippedAndKept) {
  for (const char* name : {"apfel-0001.png", "apfel-0003.png"}) std::ofstream(dir_ / name) << name;
  ScriptedServices services;
  ProgramState state;
  PictureThreads threads(1);
  scriptSession(services);
  {
    PictureSaver saver(dir_, services.screen);
    EXPECT_EQ(runApfel(services, state, threads, referenceKernel, &saver), 0);
  }  // the destructor writes what is still waiting
  EXPECT_EQ(folder_.names(), (std::vector<std::string>{"apfel-0001.png", "apfel-0002.png", "apfel-0003.png",
                                               "apfel-0004.png", "apfel-0005.png"}));
  for (const char* name : {"apfel-0001.png", "apfel-0003.png"}) {
    EXPECT_EQ(testing::fileContents(dir_ / name), name);
  }
  EXPECT_EQ(testing::pngText(testing::loadPng(dir_ / "apfel-0005.png"), "apfel"),
            "--depth 40 --z0 -0.100309074,0.114055455 --zoom 100,60,419,300 --zoom 320,240,320,240");
}

TEST_F(SaveFlow, AFolderThatCannotBeWrittenIsRefusedAtOnce) {
  std::ofstream(dir_ / "file") << "not a folder";
  for (const fs::path& folder : {dir_ / "file", dir_ / "file" / "below", fs::path("/proc/apfel-save")}) {
    SCOPED_TRACE(folder.string());
    Screen screen;
    EXPECT_THROW(PictureSaver(folder, screen), OutputError);
  }
  EXPECT_EQ(folder_.names(), std::vector<std::string>{"file"});
}

// Hands a picture over and waits for its save, which fails part of the way: the file
// size limit, as a full disk would.
void saveFailing(PictureSaver& saver, const ProgramState& state) {
  rlimit limit{};
  getrlimit(RLIMIT_FSIZE, &limit);
  const rlimit small{2048, limit.rlim_max};
  const auto previous = std::signal(SIGXFSZ, SIG_IGN);
  setrlimit(RLIMIT_FSIZE, &small);
  saver.pictureComplete(state);
  saver.wait();
  setrlimit(RLIMIT_FSIZE, &limit);
  std::signal(SIGXFSZ, previous);
}

// The save of the second picture fails: the run goes on, the other pictures are saved,
// nothing of the second is left, the failure is told before the second zoom phase polls
// the pointer, and it is there to be reported again after the end.
class FailingSecondSave : public PictureObserver {
 public:
  explicit FailingSecondSave(PictureSaver& saver) : saver_(saver) {}
  void pictureComplete(const ProgramState& state) override {
    if (++pictures_ == 2) {
      saveFailing(saver_, state);
    } else {
      saver_.pictureComplete(state);
    }
  }

 private:
  PictureSaver& saver_;
  int pictures_ = 0;
};

TEST_F(SaveFlow, AFailedSaveLeavesNothingAndTheRunGoesOn) {
  ScriptedServices services;
  ProgramState state;
  PictureThreads threads(1);
  scriptSession(services);
  PictureSaver saver(dir_, services.screen);
  SaveReportingServices reporting(services, saver);
  FailingSecondSave observer(saver);
  EXPECT_EQ(runApfel(reporting, state, threads, referenceKernel, &observer), 0);
  saver.wait();
  EXPECT_TRUE(services.ended);
  EXPECT_TRUE(services.transcript.ends_with("2. Ecke:\n[text]"));
  EXPECT_EQ(folder_.names(), (std::vector<std::string>{"apfel-0001.png", "apfel-0003.png"}));
  const std::string line = "picture 2 not saved: cannot write " + (dir_ / "apfel-0002.png").string() + ": File too large";
  EXPECT_EQ(saver.failures(), std::vector<std::string>{line});
  EXPECT_FALSE(saver.allSaved());

  // Polls 0 to 2 are the first zoom phase: the notice comes before the second one's first.
  EXPECT_EQ(services.notices, (std::vector<std::pair<int, std::string>>{{3, "apfel: " + line}}));
  // Rendering, complete, and so on; only the second picture's own title gets the note.
  const std::vector<std::string>& titles = services.windowTitles;
  ASSERT_EQ(titles.size(), 7u);
  for (const std::size_t plain : {0u, 2u, 5u}) EXPECT_EQ(titles[plain], "apfel");
  EXPECT_TRUE(titles[3].starts_with("apfel  40  ")) << titles[3];
  EXPECT_EQ(titles[4], titles[3] + "  not saved: file too large");
  for (const std::size_t complete : {1u, 6u}) EXPECT_EQ(titles[complete].find("not saved"), std::string::npos);
}

// A report is told at the next poll of any kind; the note goes only behind the title of
// the picture that failed, not behind that of the next one being rendered.
TEST_F(SaveFlow, TheNoteGoesBehindTheTitleOfThePictureNotSaved) {
  ScriptedServices services;
  services.setGraphicsMode();
  // A picture that does not shrink into the file size limit.
  uint32_t noise = 1;
  for (int16_t y = 0; y < kScreenHeight; ++y) {
    for (int16_t x = 0; x < kScreenWidth; ++x) {
      noise = noise * 1664525u + 1013904223u;
      services.plotPixel(x, y, static_cast<int16_t>(noise >> 28));
    }
  }
  PictureSaver saver(dir_, services.screen);
  SaveReportingServices reporting(services, saver);
  const ProgramState state;
  const std::string line = "apfel: picture 1 not saved: cannot write " + (dir_ / "apfel-0001.png").string() +
                           ": File too large";

  // Reported while the next picture is rendered: at the end of its first row.
  reporting.setWindowTitle("first picture");
  saveFailing(saver, state);
  reporting.setWindowTitle("apfel");
  reporting.plotPixel(kScreenWidth - 2, 0, 1);
  EXPECT_TRUE(services.notices.empty());
  reporting.plotPixel(kScreenWidth - 1, 0, 1);
  EXPECT_EQ(services.notices, (std::vector<std::pair<int, std::string>>{{0, line}}));
  EXPECT_EQ(services.windowTitles, (std::vector<std::string>{"first picture", "apfel"}));

  // Reported while its own title shows: at a keyboard check, once.
  reporting.setWindowTitle("second picture");
  saveFailing(saver, state);
  EXPECT_TRUE(reporting.readKey().empty());
  EXPECT_TRUE(reporting.readKey().empty());
  ASSERT_EQ(services.notices.size(), 2u);
  EXPECT_EQ(services.notices[1].second, "apfel: picture 2 not saved: cannot write " +
                                            (dir_ / "apfel-0002.png").string() + ": File too large");
  EXPECT_EQ(services.windowTitles, (std::vector<std::string>{"first picture", "apfel", "second picture",
                                                             "second picture  not saved: file too large"}));
  EXPECT_FALSE(saver.allSaved());
  EXPECT_TRUE(folder_.names().empty());
}

// The note a title gets is short: the reason at the end of the message, a full disk in
// two words.
TEST(NotSavedNote, TheReasonShortAndPlain) {
  const std::string folder = "cannot write \"/tmp/a: b/apfel-0002.png\": ";
  const struct {
    std::string message;
    const char* note;
  } cases[] = {
      {folder + std::strerror(ENOSPC), "not saved: disk full"},
      {folder + std::strerror(EDQUOT), "not saved: disk full"},
      {folder + std::strerror(EFBIG), "not saved: file too large"},
      {folder + std::strerror(EROFS), "not saved: read-only file system"},
      {folder + "PNG error", "not saved: PNG error"},
      {folder + "Fehler \xc3\xa4", "not saved: fehler ??"},
      {"no colon at all", "not saved: no colon at all"},
  };
  for (const auto& c : cases) EXPECT_EQ(notSavedNote(c.message), c.note) << c.message;
}

}  // namespace
}  // namespace apfel
