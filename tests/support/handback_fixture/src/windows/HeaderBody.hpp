// Broken on purpose: a worker body in a header that is no .h queues a call
// itself.
inline void CountLater(QObject* window) {
  StartWorker([window](plat::ui::HandBack& back) {
    QTimer::singleShot(0, window, [] {});
    back.Post([] {});
  });
}
