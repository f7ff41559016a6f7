// Today's date and time, and the passing of time for timed waits.
#ifndef CLIENTDB_PLATFORM_CLOCK_H_
#define CLIENTDB_PLATFORM_CLOCK_H_

#include <cstdint>

namespace clientdb {

struct DateTime {
  int year = 1980;  // four digits
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
  friend bool operator==(const DateTime&, const DateTime&) = default;
};

class Clock {
 public:
  virtual ~Clock() = default;
  // The local date and time now.
  virtual DateTime Now() const = 0;
  // Milliseconds since an arbitrary start; only differences mean anything.
  virtual int64_t MonotonicMs() const = 0;
  // MonotonicMs as the system's last clock tick saw it (a few ms behind at
  // most), cheap enough to ask once per record of a long pass that paces
  // its looks at the keyboard by it.
  virtual int64_t CoarseMonotonicMs() const { return MonotonicMs(); }
  // Lets the given time pass (a virtual clock just advances).
  virtual void SleepMs(int ms) = 0;
};

}  // namespace clientdb

#endif  // CLIENTDB_PLATFORM_CLOCK_H_
