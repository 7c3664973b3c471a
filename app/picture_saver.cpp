#include "app/picture_saver.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "output/atomic_file.h"
#include "output/picture_file.h"

namespace apfel {

std::string notSavedNote(std::string_view message) {
  const std::size_t colon = message.rfind(": ");
  std::string_view reason = colon == std::string_view::npos ? message : message.substr(colon + 2);
  // Where the disk has no room for this user, that is what the user needs to know.
  if (reason == std::strerror(ENOSPC) || reason == std::strerror(EDQUOT)) reason = "disk full";
  std::string note = "not saved: ";
  for (const char c : reason) note += c >= ' ' && c <= '~' ? c : '?';
  // The system's reasons start with a capital ("File too large"); behind a colon it is
  // small, as the program's own words are.
  char& first = note[sizeof("not saved: ") - 1];
  if (reason.size() > 1 && first >= 'A' && first <= 'Z' && !(reason[1] >= 'A' && reason[1] <= 'Z')) {
    first = static_cast<char>(first - 'A' + 'a');
  }
  return note;
}

PictureSaver::PictureSaver(std::filesystem::path folder, const Screen& screen)
    : folder_(std::move(folder)), screen_(screen) {
  prepareFolder(folder_);
  thread_ = std::jthread([this](std::stop_token stop) { run(stop); });
}

PictureSaver::~PictureSaver() {
  wait();
  thread_.request_stop();
}

void PictureSaver::pictureComplete(const ProgramState& state) {
  trail_.pictureComplete(state);
  ++pictures_;
  if (trail_.recipe().zooms.size() == kMaxZooms + 1) {
    report({pictures_,
            "picture " + std::to_string(pictures_) + " and those after it saved without a recipe: " +
                "it would hold more than the " + std::to_string(kMaxZooms) + " zooms a recipe may hold",
            {}});
  }
  Job job{pictures_, {screen_.pixels().begin(), screen_.pixels().end()}, recipeChunks(trail_.recipe(), state.view)};
  {
    const std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
  }
  changed_.notify_all();
}

void PictureSaver::wait() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return jobs_.empty(); });
}

std::vector<std::string> PictureSaver::failures() {
  std::vector<std::string> lines;
  for (SaveReport& report : reports(0)) lines.push_back(std::move(report.line));
  return lines;
}

std::vector<SaveReport> PictureSaver::reports(std::size_t first) {
  const std::lock_guard lock(mutex_);
  if (first >= reports_.size()) return {};
  return {reports_.begin() + static_cast<std::ptrdiff_t>(first), reports_.end()};
}

bool PictureSaver::allSaved() {
  const std::lock_guard lock(mutex_);
  return allSaved_;
}

void PictureSaver::report(SaveReport report) {
  const std::lock_guard lock(mutex_);
  if (!report.note.empty()) allSaved_ = false;
  reports_.push_back(std::move(report));
  reportCount_.store(reports_.size(), std::memory_order_release);
}

void PictureSaver::run(std::stop_token stop) {
  std::unique_lock lock(mutex_);
  for (;;) {
    // The queue is emptied before a stop is obeyed: the destructor waits for it.
    if (!changed_.wait(lock, stop, [this] { return !jobs_.empty(); })) return;
    const Job& job = jobs_.front();
    lock.unlock();
    save(job);
    lock.lock();
    jobs_.pop_front();
    changed_.notify_all();
  }
}

void PictureSaver::save(const Job& job) {
  try {
    for (;; ++nextNumber_) {
      std::array<char, 32> name{};
      std::snprintf(name.data(), name.size(), "apfel-%04d.png", nextNumber_);
      if (writeNewPng(folder_ / name.data(), job.pixels, kScreenWidth, job.text)) break;
    }
    ++nextNumber_;
  } catch (const OutputError& error) {
    // Nothing of this picture is left behind; its name stays unused, so that the message
    // names no file that holds another picture.
    ++nextNumber_;
    report({job.picture, "picture " + std::to_string(job.picture) + " not saved: " + error.what(),
            notSavedNote(error.what())});
  }
}

}  // namespace apfel
