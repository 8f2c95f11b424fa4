#pragma once
// The only source of "now" in the program. Local time; tests set a fixed
// instant or a function so that dates, stamps and date() in SQL are repeatable.
#include <QDate>
#include <QDateTime>
#include <functional>

namespace plat {

class Clock {
 public:
  // Local date and time now (the system clock unless a test replaced it).
  static QDateTime Now();
  static QDate Today() { return Now().date(); }

  // Replace the source of "now"; an empty function restores the system clock.
  static void SetSource(std::function<QDateTime()> source);
  static void SetFixed(const QDateTime& local);
  static void Reset() { SetSource({}); }
};

}  // namespace plat
