// The page's first picture as quick as the later ones. A browser compiles a page's program
// fully only once its code has run for a while, and the threads start at the first
// picture; so a picture nobody sees is computed on the threads as soon as the program
// starts, while the user answers the dialogue, and the graphics screen waits for it.
#pragma once

#include <thread>

#include "fractal/kernel.h"
#include "fractal/picture_threads.h"
#include "platform/forwarding_services.h"

namespace apfel {

class WarmUp {
 public:
  // Computes the picture with the kernel on the threads: on a thread of its own where the
  // build has threads, else at once.
  WarmUp(PictureThreads& threads, Kernel kernel);
  // Waits for the picture.
  ~WarmUp() { wait(); }
  WarmUp(const WarmUp&) = delete;
  WarmUp& operator=(const WarmUp&) = delete;

  // Returns once the picture is computed; the threads are the program's again.
  void wait();

 private:
  std::jthread thread_;
};

// The services with the graphics screen set up only once the warm-up is over, so that the
// program's pictures have the threads to themselves.
class AfterWarmUp final : public ForwardingServices {
 public:
  AfterWarmUp(Services& services, WarmUp& warmUp) : ForwardingServices(services), warmUp_(warmUp) {}

  void setGraphicsMode() override {
    warmUp_.wait();
    ForwardingServices::setGraphicsMode();
  }

 private:
  WarmUp& warmUp_;
};

}  // namespace apfel
