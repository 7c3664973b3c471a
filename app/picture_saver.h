// Keeps every completed picture of the viewer: DIR/apfel-NNNN.png, with the recipe that
// renders it again, written off the program thread so that the zoom phase starts at once.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app/program.h"
#include "app/recipe_trail.h"
#include "output/recipe.h"
#include "platform/screen.h"

namespace apfel {

// What the saver has to tell about one picture.
struct SaveReport {
  int picture = 0;   // 1 for the first picture of the run
  std::string line;  // e.g. "picture 3 not saved: cannot write DIR/apfel-0003.png: No space left on device"
  std::string note;  // for the window title, "not saved: disk full"; empty when the picture was saved
};

// The window title's note for a picture that could not be saved, from the reason at the
// end of the message (after its last ": "), e.g. "not saved: disk full" or "not saved:
// file too large"; printable ASCII only.
std::string notSavedNote(std::string_view message);

class PictureSaver final : public PictureObserver {
 public:
  // Creates the folder when it is missing and makes sure a file can be written there.
  // Throws OutputError when not. The pictures are taken from this screen.
  PictureSaver(std::filesystem::path folder, const Screen& screen);
  // Writes the pictures still waiting, then ends its thread.
  ~PictureSaver() override;
  PictureSaver(const PictureSaver&) = delete;
  PictureSaver& operator=(const PictureSaver&) = delete;

  // Copies the screen and the recipe and returns; the PNG is written on the saver's
  // thread, under the lowest free name from apfel-0001.png on. Nothing is ever
  // replaced: a name that exists is skipped.
  void pictureComplete(const ProgramState& state) override;

  // Returns once every picture handed over is written or has failed.
  void wait();

  // One line for each picture that could not be saved, in their order, e.g.
  // "picture 3 not saved: cannot write DIR/apfel-0003.png: No space left on device";
  // and one for the first picture saved without its recipe, past kMaxZooms zooms.
  std::vector<std::string> failures();
  // The same as reports, from the `first` one on (0: all). reportCount tells, without
  // a lock or an allocation, how many there are so far.
  std::vector<SaveReport> reports(std::size_t first);
  std::size_t reportCount() const { return reportCount_.load(std::memory_order_acquire); }
  // Whether every picture handed over so far was saved (those still waiting count as
  // saved).
  bool allSaved();
  // The pictures handed over so far; only for the program thread.
  int pictures() const { return pictures_; }

 private:
  struct Job {
    int picture = 0;  // 1 for the first picture of the run
    std::vector<uint8_t> pixels;
    std::vector<TextChunk> text;
  };

  void run(std::stop_token stop);
  void save(const Job& job);
  void report(SaveReport report);  // takes the lock

  const std::filesystem::path folder_;
  const Screen& screen_;
  RecipeTrail trail_;  // of the picture on the screen; only the program thread uses it
  int pictures_ = 0;  // handed over so far
  int nextNumber_ = 1;  // the lowest NNNN that may be free; only the saver's thread uses it

  std::mutex mutex_;
  std::condition_variable_any changed_;
  std::deque<Job> jobs_;  // the front one is being written
  std::vector<SaveReport> reports_;
  std::atomic<std::size_t> reportCount_ = 0;  // reports_.size(), set under the lock
  bool allSaved_ = true;
  std::jthread thread_;  // last: starts once everything it uses exists
};

}  // namespace apfel
