#pragma once
// Hand-back steps by the names the windows know them: a window method bound to
// its window together with copies of its arguments, taken when the step is
// built (a later change of the worker's own variables is not seen). Sync()
// hands the step back through HandBack (the GUI thread runs it while the
// worker waits); a step whose window is gone or closed does nothing.
// TMySyncProcedure1/2/3 are the same step with one, two or three arguments.
#include <QString>
#include <functional>
#include <tuple>
#include <type_traits>
#include <utility>

#include "platform/ui/HandBack.h"
#include "platform/ui/Synchronize.h"
#include "platform/ui/WindowGuard.h"

namespace plat::ui {

template <class... Args>
class TMySyncProcedure {
 public:
  template <class W, class C, class... P>
  TMySyncProcedure(W* window, void (C::*method)(P...), Args... args)
      : m_guard(window), m_args(std::move(args)...), m_call([window, method](Stored& stored) {
          std::apply([window, method](auto&... a) { (window->*method)(a...); }, stored);
        }) {
    static_assert(std::is_base_of_v<C, W>, "the step must be a method of the window");
    static_assert(sizeof...(P) == sizeof...(Args), "one value per parameter of the method");
  }

  // Runs the bound method with the stored arguments, unless the window is gone
  // or closed. GUI thread.
  void Invoke() {
    if (m_guard.Alive()) m_call(m_args);
  }
  void operator()() { Invoke(); }
  // Hands the step to the GUI thread and waits for it.
  void Sync() {
    HandBack(m_guard).Post([this] { m_call(m_args); });
  }

 private:
  using Stored = std::tuple<std::decay_t<Args>...>;
  WindowGuard m_guard;
  Stored m_args;
  std::function<void(Stored&)> m_call;
};

template <class W, class C>
TMySyncProcedure(W*, void (C::*)()) -> TMySyncProcedure<>;

template <class T>
using TMySyncProcedure1 = TMySyncProcedure<T>;
template <class T1, class T2>
using TMySyncProcedure2 = TMySyncProcedure<T1, T2>;
template <class T1, class T2, class T3>
using TMySyncProcedure3 = TMySyncProcedure<T1, T2, T3>;

// Creators of the common steps.
template <class W, class C>
TMySyncProcedure<> MakeSyncProc(W* window, void (C::*method)()) {
  return TMySyncProcedure<>(window, method);
}

template <class W, class C, class P>
TMySyncProcedure1<int> MakeSyncProcInt(W* window, void (C::*method)(P), int value) {
  return TMySyncProcedure1<int>(window, method, value);
}

template <class W, class C, class P>
TMySyncProcedure1<QString> MakeSyncProcText(W* window, void (C::*method)(P), const QString& text) {
  return TMySyncProcedure1<QString>(window, method, text);
}

// The window's own column builder with a loaded layout table.
template <class W, class Table>
TMySyncProcedure1<Table*> MakeBuildGridColumnsSync(W* window, Table* layout) {
  return TMySyncProcedure1<Table*>(window, &W::BuildGridColumns, layout);
}

// The column builder of a window with several grids: layout, target grid, selector 0.
template <class Table, class W, class Grid>
TMySyncProcedure3<Table*, Grid*, int> MakeBuildQueryGridColumnsSync(Table* layout, W* window, Grid* grid) {
  return TMySyncProcedure3<Table*, Grid*, int>(window, &W::BuildQueryGridColumns, layout, grid, 0);
}

}  // namespace plat::ui
