#include "forms/LargeView.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

#include "forms/Dral161e.h"
#include "forms/toolkit/TFileListBox.h"
#include "forms/toolkit/TGauge.h"
#include "forms/toolkit/TStringGrid.h"
#include "forms/toolkit/VirtualKey.h"
#include "preview/ImageHeader.h"
#include "preview/TPMultiImage.h"
#include "preview/ZoomView.h"
#include "settings/LargeViewSettings.h"

namespace {

// How long the window waits after a zoom or a resize that follows another before it decodes at the new
// size, so that a drag of the frame or a turn of the wheel costs one more decode, not one per step.
constexpr int kSettleMs = 120;
// How often waiting keys look whether the main window is idle again.
constexpr int kWaitPollMs = 10;

// Takes the text after the last slash, or the whole path when there is none: "/a/b.jpg" gives
// "b.jpg".
QString DisplayName(const std::string &path)
{
    const std::size_t slash = path.rfind('/');
    return QString::fromLocal8Bit(path.substr(slash == std::string::npos ? 0 : slash + 1));
}

// Handles a left double-click on the watched widget by running open_; every other event goes on to
// the default handling.
class DoubleClickFilter : public QObject
{
  public:
    DoubleClickFilter(QObject *parent, std::function<void()> open) : QObject(parent), open_(std::move(open))
    {
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonDblClick &&
            static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            open_();
            // Returning true means the widget itself never sees the double-click.
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    std::function<void()> open_;
};

} // namespace

// Example: a 1000x700 window at x = -950 on a screen at (0,0,1920,1080) shares only 50 columns,
// under 64, so it fails; at x = -900 it shares 100 columns and 700 rows, so it passes. A
// 40-pixel-wide window needs all 40 columns on one screen.
bool PlacementOnSomeScreen(const QRect &window, const QList<QRect> &screens)
{
    // A window with no area never counts as placed, so a zero size read from the settings is
    // rejected.
    if (window.isEmpty())
        return false;
    const int needW = std::min(kVisiblePart, window.width());
    const int needH = std::min(kVisiblePart, window.height());
    return std::any_of(screens.begin(), screens.end(), [&](const QRect &screen) {
        const QRect common = window.intersected(screen);
        return common.width() >= needW && common.height() >= needH;
    });
}

void OpenOnDoubleClick(QWidget *widget, std::function<void()> open)
{
    // The filter is a child of the widget, so it is deleted together with the widget.
    widget->installEventFilter(new DoubleClickFilter(widget, std::move(open)));
}

TLargeView::TLargeView(TMainForm &mainForm) : QWidget(nullptr, Qt::Window), main_(mainForm)
{
    setWindowTitle(QStringLiteral("Large view"));
    setWindowIcon(mainForm.windowIcon());
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(160, 120);

    View1 = new ZoomView(this);
    // Only the window takes focus, so every key reaches this window's event and keyPressEvent and
    // never the view.
    View1->setFocusPolicy(Qt::NoFocus);
    StatusLine1 = new QLabel(this);
    StatusLine1->setContentsMargins(8, 3, 8, 3);
    // Without autoFillBackground the label would not paint its palette's dark Window colour.
    StatusLine1->setAutoFillBackground(true);
    QPalette palette = StatusLine1->palette();
    palette.setColor(QPalette::Window, QColor(32, 32, 32));
    palette.setColor(QPalette::WindowText, QColor(230, 230, 230));
    StatusLine1->setPalette(palette);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(View1, 1);
    layout->addWidget(StatusLine1);

    // waitTimer_ fires only once per start; runPending starts it again on each poll that still
    // finds the main window busy.
    waitTimer_.setSingleShot(true);
    waitTimer_.setInterval(kWaitPollMs);
    connect(&waitTimer_, &QTimer::timeout, this, &TLargeView::runPending);
    decodeTimer_.setSingleShot(true);
    connect(&decodeTimer_, &QTimer::timeout, this, &TLargeView::requestSharperPicture);
    connect(&watcher_, &QFutureWatcher<DecodedPhoto>::finished, this, &TLargeView::pictureDecoded);
    connect(&neighbours_, &PreviewCache::ReadAheadEnded, this, [this] {
        // Only a read ahead this window is waiting for counts. The call that follows either shows
        // the finished picture or, when the read ahead failed, starts a decode of its own.
        if (!awaitingReadAhead_)
            return;
        awaitingReadAhead_ = false;
        requestSharperPicture();
    });
    connect(View1, &ZoomView::ZoomChanged, this, [this] {
        updateStatus();
        // The first change decodes at once; changes that follow while it waits or runs settle first.
        if (isVisible())
            decodeTimer_.start(decodeTimer_.isActive() || decoding_ ? kSettleMs : 0);
    });
}

// Cancelling sets the worker's stop flag and detaches the watcher, so no result is delivered to a
// destroyed window.
TLargeView::~TLargeView()
{
    cancelDecode();
}

std::optional<TLargeView::Action> TLargeView::ActionOfKey(int key, Qt::KeyboardModifiers modifiers)
{
    // Ctrl+Z takes back the run's newest action, as the main window's Undo does.
    if (key == Qt::Key_Z && (modifiers & ~Qt::KeypadModifier) == Qt::ControlModifier)
        return Action::Undo;
    // The Ctrl+Z test comes first because any Ctrl, Alt or Meta combination is refused here. Shift
    // and the keypad flag still pass, so Shift+Right and the keypad's Enter keep their actions.
    if (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return std::nullopt;
    switch (key) {
    case Qt::Key_Right:
    case Qt::Key_Down:
    case Qt::Key_Space:
        return Action::Next;
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_Backspace:
        return Action::Previous;
    case Qt::Key_Home:
        return Action::First;
    case Qt::Key_End:
        return Action::Last;
    case Qt::Key_Delete:
        return Action::Delete;
    case Qt::Key_1:
        return Action::Target1;
    case Qt::Key_2:
        return Action::Target2;
    case Qt::Key_3:
        return Action::Target3;
    case Qt::Key_4:
        return Action::Target4;
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return Action::Close;
    case Qt::Key_Z:
        return Action::Zoom;
    case Qt::Key_F11:
        return Action::FullScreen;
    default:
        return std::nullopt;
    }
}

// --- Opening and following the main window --------------------------------------------------------------

void TLargeView::Open()
{
    // Only a hidden window is placed and shown. It uses the default place unless ReadSettings or
    // an earlier showing already placed it, and it returns to full screen when it was left that
    // way.
    if (!isVisible()) {
        if (!placed_)
            placeByDefault();
        placed_ = true;
        if (fullScreen_)
            showFullScreen();
        else
            showNormal();
        path_.clear(); // shown afresh
    }
    // An open window is only brought to the front and then refreshed on the current file.
    raise();
    activateWindow();
    CurrentFileChanged();
}

void TLargeView::placeByDefault()
{
    const QScreen *screen = main_.screen() ? main_.screen() : QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    // Takes 90 % of the screen's free area, capped at 1024x768, centred. A 1920x1040 area gives
    // 1024x768; a 1280x720 area gives 1024x648.
    const QSize size(std::min(1024, area.width() * 9 / 10), std::min(768, area.height() * 9 / 10));
    setGeometry(QRect(area.center() - QPoint(size.width() / 2, size.height() / 2), size));
}

void TLargeView::CurrentFileChanged()
{
    // A hidden window ignores changes; Open shows the current file when the window appears.
    if (!isVisible())
        return;
    showPhoto();
}

void TLargeView::showPhoto()
{
    // Cancelling first and resetting askedSize_ and fileSize_ make the new file start its decode
    // afresh, even at a size the previous file already asked for.
    cancelDecode();
    path_ = main_.FileListBox1->FileName();
    askedSize_ = QSize();
    fileSize_ = -1;
    const TPMultiImage &preview = *main_.PMultiImage1;
    const bool previewIsCurrent = !path_.empty() && preview.ImageName() == path_;
    // The preview's picture stands in, scaled, until the sharp one is decoded.
    View1->SetPhoto(previewIsCurrent && preview.ImageWidth() > 0 && preview.ImageHeight() > 0
                        ? QSize(preview.ImageWidth(), preview.ImageHeight())
                        : QSize());
    // A preview whose last load failed gives only the photo size, and no picture.
    if (previewIsCurrent && preview.LastLoadSucceeded())
        View1->SetPicture(preview.Picture());
    setWindowTitle(path_.empty() ? QStringLiteral("Large view")
                                 : DisplayName(path_) + QStringLiteral(" - Large view"));
    updateStatus();
    if (!path_.empty())
        decodeTimer_.start(0);
}

// --- Decoding ------------------------------------------------------------------------------------------

void TLargeView::requestSharperPicture()
{
    // A hidden window, no file or a view with no area asks for nothing.
    if (!isVisible() || path_.empty() || View1->width() <= 0 || View1->height() <= 0)
        return;
    if (!View1->PhotoSize().isEmpty() && !View1->NeedsSharperPicture())
        return;
    PictureRequest request;
    request.path = path_;
    QSize asked;
    // With no photo size known yet, or when fitted, it decodes to fit the view's device pixels.
    // When the photo size is unknown, the fit box itself becomes the size recorded as asked.
    if (View1->PhotoSize().isEmpty() || View1->Fitted()) {
        request = fittedRequest(path_);
        asked = View1->PhotoSize().isEmpty() ? request.fitInto : View1->NeededPictureSize();
    } else {
        // Scale is capped at 1.0: a view at 250 % decodes at full size, and one at 50 % at half
        // size.
        request.scale = std::min(View1->Zoom(), 1.0);
        asked = View1->NeededPictureSize();
    }
    // A size asked for once is not asked for again (a file that fails to decode would loop otherwise).
    if (asked == askedSize_)
        return;
    // Only one decode runs at a time; a new request replaces the running one.
    cancelDecode();
    // Only fitted requests can match a read ahead; zoomed requests always decode.
    if (request.fitInto.isValid() && takeReadAhead(request)) {
        // While the window waits for a read ahead, askedSize_ stays as it was, so the request made
        // when the read ahead ends may ask for this same size again.
        if (!awaitingReadAhead_)
            askedSize_ = asked;
        return;
    }
    askedSize_ = asked;
    // Each run gets its own stop flag, shared with the worker, so cancelling an older run leaves
    // the new one alone.
    cancel_ = std::make_shared<std::atomic<bool>>(false);
    decoding_ = true;
    watcher_.setFuture(DecodeInBackground(std::move(request), cancel_));
}

PictureRequest TLargeView::fittedRequest(const std::string &path) const
{
    PictureRequest request;
    request.path = path;
    // Works in device pixels: an 800x600 view at a ratio of 1.5 gives 1200x900, and floor drops
    // any fraction of a pixel.
    const double ratio = View1->devicePixelRatioF();
    request.fitInto = QSize(static_cast<int>(std::floor(View1->width() * ratio)),
                            static_cast<int>(std::floor(View1->height() * ratio)));
    return request;
}

bool TLargeView::takeReadAhead(const PictureRequest &request)
{
    // The header gives the same decode target the read ahead was made for, so a lookup matches
    // only a picture of that exact size.
    const ImageHeader header = ReadImageHeader(request.path);
    const QSize target = DecodeTarget(header, request);
    // When DecodeTarget gives an empty size, no read-ahead picture can match.
    if (target.isEmpty())
        return false;
    if (std::optional<ImageLoad> ready = neighbours_.Ready(request.path, target)) {
        showPicture(QSize(ready->header.width, ready->header.height), ready->picture, ready->fileSize);
        return true;
    }
    // The read ahead of this very file is under way: its end shows it (or, when it failed, decodes anew).
    if (neighbours_.Pending(request.path, target)) {
        awaitingReadAhead_ = true;
        return true;
    }
    return false;
}

void TLargeView::showPicture(QSize photoSize, const QImage &picture, int64_t fileSize)
{
    fileSize_ = fileSize;
    if (photoSize != View1->PhotoSize())
        View1->SetPhoto(photoSize);
    View1->SetPicture(picture);
    updateStatus();
    readAheadNeighbours();
}

void TLargeView::readAheadNeighbours()
{
    const TFileListBox &list = *main_.FileListBox1;
    const int index = list.ItemIndex();
    // The window reads ahead only while fitted, visible and with a selected file, because
    // read-ahead pictures are fitted to the window.
    if (!isVisible() || !View1->Fitted() || index < 0)
        return;
    // Grouped by size, the next file's group last, since each group goes to the front of the queue.
    std::vector<std::pair<QSize, std::vector<std::string>>> groups;
    // Example: with index 5, file 4 is looked at first and then file 6. Two files of the same
    // target form one group {6, 4}; two different targets give the groups [4's, 6's], and file 6's
    // group is queued last.
    for (const int i : {index - 1, index + 1}) {
        if (i < 0 || i >= list.Count())
            continue;
        const PictureRequest request = fittedRequest(list.PathOf(i));
        const QSize target = DecodeTarget(ReadImageHeader(request.path), request);
        if (target.isEmpty())
            continue;
        const auto same = std::find_if(groups.begin(), groups.end(),
                                       [&](const auto &group) { return group.first == target; });
        if (same != groups.end())
            same->second.insert(same->second.begin(), request.path);
        else
            groups.push_back({target, {request.path}});
    }
    for (const auto &[target, paths] : groups)
        neighbours_.ReadAhead(paths, target);
}

void TLargeView::cancelDecode()
{
    // Clearing the wait means a later ReadAheadEnded for the dropped file starts nothing.
    // askedSize_ is left as it was.
    awaitingReadAhead_ = false;
    if (cancel_)
        *cancel_ = true;
    cancel_.reset();
    decoding_ = false;
    // The result of a cancelled run is no longer delivered.
    watcher_.setFuture(QFuture<DecodedPhoto>());
}

void TLargeView::pictureDecoded()
{
    // A cancelled run, or a watcher reset to an empty future, delivers nothing here.
    if (!decoding_ || watcher_.future().resultCount() == 0)
        return;
    decoding_ = false;
    const DecodedPhoto decoded = watcher_.future().result();
    cancel_.reset();
    // The picture is used only while it is still the current file's, and the file is unchanged since.
    if (decoded.path != path_ || decoded.path != main_.FileListBox1->FileName() ||
        !(decoded.facts == ReadFileFacts(decoded.path)) || decoded.picture.isNull())
        return;
    // The file size comes from the file facts checked just above.
    showPicture(decoded.photoSize, decoded.picture, decoded.facts.size);
    // The window may have changed size or zoom while the decode ran.
    if (View1->NeedsSharperPicture())
        decodeTimer_.start(0);
}

// --- Status ---------------------------------------------------------------------------------------------

QString TLargeView::StatusText() const
{
    // Example text: "b.jpg    3 / 10    2048 k    4000x3000    25 %".
    if (path_.empty())
        return QStringLiteral("No file");
    const TFileListBox &list = *main_.FileListBox1;
    const TPMultiImage &preview = *main_.PMultiImage1;
    // The main preview's figures are used when it shows the same file; otherwise the figures come
    // from the last shown decode, and fileSize_ is -1 until one arrives.
    const bool previewIsCurrent = preview.ImageName() == path_;
    int64_t bytes = previewIsCurrent ? preview.ImageFileSize() : fileSize_;
    QSize resolution =
        previewIsCurrent ? QSize(preview.ImageWidth(), preview.ImageHeight()) : View1->PhotoSize();
    const QString gap = QStringLiteral("    ");
    QString text = DisplayName(path_) + gap + QString::number(list.ItemIndex() + 1) + QStringLiteral(" / ") +
                   QString::number(list.Count());
    if (bytes >= 0)
        text += gap + QString::number(bytes / 1024) + QStringLiteral(" k");
    if (resolution.width() > 0 && resolution.height() > 0)
        text += gap + QString::number(resolution.width()) + QLatin1Char('x') +
                QString::number(resolution.height());
    if (!View1->PhotoSize().isEmpty())
        text += gap + QString::number(std::lround(View1->Zoom() * 100)) + QStringLiteral(" %");
    return text;
}

void TLargeView::updateStatus()
{
    StatusLine1->setText(StatusText());
}

// --- Keys ------------------------------------------------------------------------------------------------

bool TLargeView::mainBusy() const
{
    // A decode of the main preview shows the gauge; a modal dialog runs its own loop inside some handler.
    return !main_.Gauge1->isHidden() || QApplication::activeModalWidget() != nullptr;
}

bool TLargeView::event(QEvent *event)
{
    // The window's keys are its own, never a shortcut of the main window (its Esc would delete).
    if (event->type() == QEvent::ShortcutOverride) {
        // Accepting the override makes Qt deliver the key to keyPressEvent as a normal press
        // instead of as a shortcut.
        const auto *key = static_cast<QKeyEvent *>(event);
        if (ActionOfKey(key->key(), key->modifiers())) {
            event->accept();
            return true;
        }
    }
    return QWidget::event(event);
}

void TLargeView::keyPressEvent(QKeyEvent *event)
{
    // Keys with no action go to QWidget. Every mapped key is queued first, so keys pressed while
    // other keys wait keep their order.
    const std::optional<Action> action = ActionOfKey(event->key(), event->modifiers());
    if (!action) {
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    pending_.push_back(*action);
    runPending();
}

void TLargeView::runPending()
{
    // An action still running (its decode lets events in) runs the rest when it returns.
    if (acting_)
        return;
    // Example: three Right presses while the main window decodes all wait; the timer checks every
    // 10 ms and, once the window is idle, moves three files forward in order.
    while (!pending_.empty()) {
        // The action stays at the front of the queue until it can run, so a busy main window
        // delays it but never drops it.
        if (mainBusy()) {
            waitTimer_.start();
            return;
        }
        const Action action = pending_.front();
        pending_.pop_front();
        acting_ = true;
        run(action);
        acting_ = false;
    }
}

void TLargeView::run(Action action)
{
    TFileListBox &list = *main_.FileListBox1;
    const int index = list.ItemIndex();
    const int count = list.Count();
    switch (action) {
    case Action::Next:
        // With no selection the first file is chosen. Next on the last file asks for the current
        // index again, which selectIndex ignores.
        selectIndex(index < 0 ? 0 : std::min(index + 1, count - 1));
        break;
    case Action::Previous:
        selectIndex(index < 0 ? 0 : std::max(index - 1, 0));
        break;
    case Action::First:
        selectIndex(0);
        break;
    case Action::Last:
        // On an empty list this asks for -1, which selectIndex rejects.
        selectIndex(count - 1);
        break;
    case Action::Delete: {
        // The main window's Del key, with everything it does.
        uint16_t key = VK_DELETE;
        main_.FileListBox1KeyDown(key, Qt::NoModifier);
        break;
    }
    case Action::Target1:
    case Action::Target2:
    case Action::Target3:
    case Action::Target4: {
        // As a click on the target's grid cell.
        const int slot = static_cast<int>(action) - static_cast<int>(Action::Target1);
        main_.TransferToTarget(slot % 2, slot / 2);
        break;
    }
    case Action::Undo:
        main_.Undo1Click();
        break;
    case Action::Close:
        close();
        break;
    case Action::Zoom: {
        // The zoom is centred on the pointer when it lies inside the view, and on the view's
        // centre otherwise.
        const QPoint pointer = View1->mapFromGlobal(QCursor::pos());
        View1->ToggleZoom(View1->rect().contains(pointer) ? QPointF(pointer)
                                                          : QPointF(View1->rect().center()));
        break;
    }
    case Action::FullScreen:
        toggleFullScreen();
        break;
    }
}

void TLargeView::selectIndex(int index)
{
    TFileListBox &list = *main_.FileListBox1;
    // Out-of-range indexes and the current index change nothing and do not run the main window's
    // change handler.
    if (index < 0 || index >= list.Count() || index == list.ItemIndex())
        return;
    // After the selection moves, the main window's change handler runs as it would for a selection
    // made in the list itself.
    list.SetItemIndex(index);
    main_.FileListBox1Change();
}

void TLargeView::toggleFullScreen()
{
    if (isFullScreen())
        showNormal();
    else
        showFullScreen();
}

// --- Window events ---------------------------------------------------------------------------------------

void TLargeView::closeEvent(QCloseEvent *event)
{
    cancelDecode();
    // Stopping the timer keeps a queued request from running after the window closes.
    decodeTimer_.stop();
    // An empty path_ makes the next Open show the file afresh.
    path_.clear();
    // The pictures are released while the window is closed.
    View1->SetPhoto(QSize());
    neighbours_.Clear();
    event->accept();
}

void TLargeView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // fullScreen_ keeps the last state seen while visible; Open restores it, and WriteSettings
    // stores it while the window is hidden.
    if (event->type() == QEvent::WindowStateChange)
        fullScreen_ = isFullScreen();
}

// --- Settings --------------------------------------------------------------------------------------------

void TLargeView::ReadSettings(const TIniFile &ini)
{
    const LargeViewPlacement placement = ReadLargeViewPlacement(ini);
    QList<QRect> screens;
    for (const QScreen *screen : QGuiApplication::screens())
        screens.append(screen->availableGeometry());
    const QRect stored(placement.left, placement.top, placement.width, placement.height);
    // A stored placement that is missing or off every screen leaves placed_ false, so Open then
    // uses the default place.
    if (placement.HasGeometry() && PlacementOnSomeScreen(stored, screens)) {
        setGeometry(stored);
        placed_ = true;
    }
    // The full-screen and open flags are taken whatever happens to the geometry.
    fullScreen_ = placement.fullScreen;
    openAtStart_ = placement.open;
}

void TLargeView::WriteSettings(TIniFile &ini) const
{
    LargeViewPlacement placement;
    if (placed_) {
        // In full screen or maximized, the normal geometry is stored, so the next run starts from
        // the ordinary frame.
        const QRect normal = isVisible() && (isFullScreen() || isMaximized()) ? normalGeometry() : geometry();
        placement.left = normal.x();
        placement.top = normal.y();
        placement.width = normal.width();
        placement.height = normal.height();
    }
    // A hidden window stores the full-screen state it had when it was last visible.
    placement.fullScreen = isVisible() ? isFullScreen() : fullScreen_;
    placement.open = isVisible();
    WriteLargeViewPlacement(ini, placement);
}

void TLargeView::ShowIfOpenAtStart()
{
    // Only the first call in a run may open the window.
    if (startHandled_)
        return;
    startHandled_ = true;
    if (openAtStart_)
        Open();
}
