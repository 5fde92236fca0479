// The timer over Qt's.
#include "platform/vcl/controls.h"

namespace vd::vcl {

// ---- timer --------------------------------------------------------------------------------

TTimer::TTimer(QObject* owner, std::string_view name) : timer_(new QTimer(owner)) {
    timer_->setObjectName(QString::fromUtf8(name.data(), static_cast<int>(name.size())));
    QObject::connect(timer_, &QTimer::timeout, timer_, [this] { Fire(); });
    Restart();
}

TTimer::~TTimer() {
    // The owner may have deleted the Qt timer already; the pointer is then null and this does
    // nothing.
    delete timer_.data();
}

void TTimer::SetInterval(int ms) {
    interval_ = ms;
    Restart();
}

void TTimer::SetEnabled(bool on) {
    enabled_ = on;
    Restart();
}

// Stopping first makes a new interval count from now. An interval of zero or less leaves the timer
// stopped even when enabled.
void TTimer::Restart() {
    if (!timer_) return;
    timer_->stop();
    if (enabled_ && interval_ > 0) timer_->start(interval_);
}

void TTimer::Fire() {
    detail::Fire(OnTimer);
}

}  // namespace vd::vcl
