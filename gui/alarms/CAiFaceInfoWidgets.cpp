/*
 * Brings recognised faces into two icon lists. A producer copies records and a frame into the
 * right widget's buffers with setAiFaceData and wakes its worker; the worker touches no list and
 * only queues postFrame, which runs on the GUI thread and hands the buffers to CGlobalLogic. Both
 * lists take the faces in their SetAllAiFaceInfo slots: the left one reuses its items, the right
 * one cuts, saves and inserts new ones. The worker must have ended before the mutex, condition
 * variable and buffers it uses are destroyed.
 */
#include "gui/alarms/CAiFaceInfoWidgets.h"

#include "gui/alarms/CMyThread.h"
#include "gui/app/AppDirectory.h"
#include "gui/app/GlobalLogic.h"

#include <QFile>
#include <QIcon>
#include <QImage>
#include <QListWidget>
#include <QPixmap>
#include <QVBoxLayout>
#include <algorithm>
#include <cstring>
#include <vector>

namespace faceinfo {

QString attributePicture(int gender, int attributeA, int attributeB, int attributeC)
{
    // Gender 1 with A 0, B -1 and C 3 gives 1001.png. Whether the file exists is left to the
    // caller.
    auto digit = [](int word) { return word > 0 ? QLatin1Char('1') : QLatin1Char('0'); };
    return appDirectory() + QStringLiteral("/face/") +
           QStringLiteral("%1%2%3%4.png")
               .arg(digit(gender))
               .arg(digit(attributeA))
               .arg(digit(attributeB))
               .arg(digit(attributeC));
}

QString attributePicture(const Pelko_AIFaceInfo_CV_Face& face)
{
    return attributePicture(face.gender, face.attributeA, face.attributeB, face.attributeC);
}

} // namespace faceinfo

namespace {

QListWidget* makeList(QWidget* owner, int iconSide)
{
    auto* layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* list = new QListWidget(owner);
    list->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    list->setViewMode(QListView::IconMode);
    list->setIconSize(QSize(iconSide, iconSide));
    list->setResizeMode(QListView::Adjust);
    list->setFrameShape(QFrame::NoFrame);
    layout->addWidget(list);
    return list;
}

// The face of a record cut out of a packed BGR frame as an RGB picture, its rectangle clipped to
// the frame and its width rounded down to a multiple of 4; null when nothing of it is left.
QImage cutFace(const Pelko_AIFaceInfo_CV_Face& face, const unsigned char* frame, int width, int height)
{
    const int left = std::max(face.left, 0);
    const int top = std::max(face.top, 0);
    const int right = std::min(face.right, width);
    const int bottom = std::min(face.bottom, height);
    if (right <= left || bottom <= top)
        return QImage();
    // The right and bottom edges are exclusive. A face from -20 to 87 is clipped to 0 to 87 and
    // cut to 84 pixels; one narrower than 4 pixels rounds down to 0 and is dropped.
    const int cutWidth = (right - left) / 4 * 4;
    const int cutHeight = bottom - top;
    if (cutWidth <= 0)
        return QImage();
    QImage picture(cutWidth, cutHeight, QImage::Format_RGB888);
    for (int y = 0; y < cutHeight; ++y) {
        // Frame rows have no padding, so in a frame 1920 wide the pixel at row 2, column 10 starts
        // at byte (2 * 1920 + 10) * 3 = 11550.
        const unsigned char* from = frame + (qint64(top + y) * width + left) * 3;
        uchar* to = picture.scanLine(y);
        for (int x = 0; x < cutWidth; ++x) {
            to[x * 3] = from[x * 3 + 2];
            to[x * 3 + 1] = from[x * 3 + 1];
            to[x * 3 + 2] = from[x * 3];
        }
    }
    return picture;
}

} // namespace

// ---- CAiFaceLeftInfoWidget ----

CAiFaceLeftInfoWidget::CAiFaceLeftInfoWidget(QWidget* parent) : QWidget(parent)
{
    m_list = makeList(this, 75);
    connect(CGlobalLogic::instance(), &CGlobalLogic::emitSetAiFaceInfo, this,
            &CAiFaceLeftInfoWidget::SetAllAiFaceInfo);
}

void CAiFaceLeftInfoWidget::SetAllAiFaceInfo(int nCount, Pelko_AIFaceInfo_CV_Face* aifaceInfo_CV_Face,
                                             unsigned char*, int, int)
{
    // A refused call leaves the items and m_count as they were.
    if (!faceinfo::shownCount(nCount) || !aifaceInfo_CV_Face)
        return;
    for (int i = 0; i < nCount; ++i) {
        // item() is null past the last row; a new item made with the list as its parent appends
        // itself and so becomes row i.
        QListWidgetItem* item = m_list->item(i);
        if (!item) {
            item = new QListWidgetItem(m_list);
            item->setSizeHint(QSize(90, 90));
        }
        const Pelko_AIFaceInfo_CV_Face& face = aifaceInfo_CV_Face[i];
        const QString picture = faceinfo::attributePicture(face);
        // The empty icon matters for a reused item, which would otherwise keep the picture of an
        // earlier face.
        item->setIcon(QFile::exists(picture) ? QIcon(picture) : QIcon());
        item->setData(Qt::UserRole, picture);
        item->setText(QStringLiteral("%1").arg(face.age));
        item->setHidden(false);
    }
    // Surplus items are hidden for reuse, not deleted: after 5 faces, a call with 3 hides rows 3
    // and 4.
    for (int i = nCount; i < m_list->count(); ++i)
        m_list->item(i)->setHidden(true);
    m_count = nCount;
}

// ---- CAiFaceRightInfoWidget ----

CAiFaceRightInfoWidget::CAiFaceRightInfoWidget(QWidget* parent)
    : QWidget(parent), m_records(new Pelko_AIFaceInfo_CV_Face[faceinfo::kMaxFaces]()),
      m_picture(new unsigned char[faceinfo::kPictureBytes]())
{
    m_female = tr("Female");
    m_male = tr("Male");
    m_list = makeList(this, 85);
    m_list->setMovement(QListView::Static);
    connect(CGlobalLogic::instance(), &CGlobalLogic::emitSetAiFaceInfo, this,
            &CAiFaceRightInfoWidget::SetAllAiFaceInfo);
    m_worker = new CMyThread(this);
    // The loop function is set before the thread starts, and the start comes last, when the list
    // and buffers exist.
    m_worker->init(&CAiFaceRightInfoWidget::workerLoop, this);
    startWorker();
}

CAiFaceRightInfoWidget::~CAiFaceRightInfoWidget()
{
    // If the worker has not ended within stopWorker's 200 ms, a second wait without that limit
    // follows.
    if (!stopWorker())
        m_worker->waitForEnd();
    // A post the worker queued before it stopped goes with this object (QObject drops the posted
    // events of an object it destroys), so no face signal ever points into the freed buffers.
}

bool CAiFaceRightInfoWidget::setAiFaceData(int count, const Pelko_AIFaceInfo_CV_Face* records,
                                           const unsigned char* picture, int width, int height, int newData)
{
    // The size is worked out in 64 bits because a product such as 50000 x 50000 x 3 does not fit
    // an int. A frame of 4096 x 2048 fills the buffer exactly; one row more is refused.
    if (!records || !picture || width <= 0 || height <= 0 ||
        qint64(width) * qint64(height) * 3 > faceinfo::kPictureBytes)
        return false;
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        m_newData = newData;
        // The count is stored as given; the list slots turn away those outside 1 to 29.
        m_count = count;
        // The caller must supply 30 readable records even when count is smaller.
        std::memcpy(m_records.get(), records, sizeof(Pelko_AIFaceInfo_CV_Face) * faceinfo::kMaxFaces);
        std::memset(m_picture.get(), 0, size_t(faceinfo::kPictureBytes));
        std::memcpy(m_picture.get(), picture, size_t(qint64(width) * height * 3));
        m_width = width;
        m_height = height;
    }
    if (newData)
        m_wake.notify_all();
    return true;
}

void CAiFaceRightInfoWidget::startWorker()
{
    if (m_worker->isRunning())
        return;
    // Cleared before the start, or the new loop would end at its first check.
    m_stop = false;
    m_worker->start(QThread::InheritPriority);
}

bool CAiFaceRightInfoWidget::stopWorker()
{
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        // Set under the mutex, so the worker cannot test the flag, miss the change and then sleep
        // through the notification.
        m_stop = true;
    }
    m_wake.notify_all();
    return m_worker->waitForEnd(200);
}

bool CAiFaceRightInfoWidget::workerRunning() const
{
    return m_worker->isRunning();
}

int CAiFaceRightInfoWidget::workerLoop(void* user)
{
    auto* self = static_cast<CAiFaceRightInfoWidget*>(user);
    // Sleeps until a new frame or a stop.
    std::unique_lock<std::recursive_mutex> lock(self->m_mutex);
    while (true) {
        // The condition is tested before sleeping, so a frame flagged earlier is not missed; the
        // mutex is free during the sleep. A stop takes precedence over a waiting frame.
        self->m_wake.wait(lock, [self] { return self->m_stop || self->m_newData; });
        if (self->m_stop)
            break;
        // Cleared before the mutex is released, so a frame that arrives while the post is being
        // queued sets it again and gets its own post.
        self->m_newData = 0;
        // The facade's signal is emitted on the GUI thread, where both lists read the buffers while
        // the producer waits for the mutex; a queued pointer would outlive a frame or the widget.
        ++self->m_queuedPosts;
        lock.unlock();
        // The method is found by its name at run time, so renaming postFrame means changing this
        // string too.
        QMetaObject::invokeMethod(self, "postFrame", Qt::QueuedConnection);
        lock.lock();
    }
    return 0;
}

void CAiFaceRightInfoWidget::postFrame()
{
    --m_queuedPosts;
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // The buffers are read as they are now, not as they were when the post was queued: if a second
    // frame came in meanwhile, both posts hand over the second.
    CGlobalLogic::instance()->postAiFaceInfo(m_count, m_records.get(), m_picture.get(), m_width, m_height);
}

void CAiFaceRightInfoWidget::onGetMaxShowFaceInfoNum(int nHeight)
{
    // One row per 110 pixels, rounded down: a height of 480 gives 4, one under 110 gives 0.
    m_maxShown = nHeight / 110;
}

void CAiFaceRightInfoWidget::SetAllAiFaceInfo(int nCount, Pelko_AIFaceInfo_CV_Face* aifaceInfo_CV_Face,
                                              unsigned char*, int, int)
{
    if (!faceinfo::shownCount(nCount) || !aifaceInfo_CV_Face)
        return;
    struct Face
    {
        int index;
        Pelko_AIFaceInfo_CV_Face record;
        QImage picture;
    };
    std::vector<Face> faces;
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        for (int j = 0; j < nCount; ++j) {
            // Faces without an age above 0 are left out, but index keeps the place in the record
            // array, which names the saved file.
            if (aifaceInfo_CV_Face[j].age > 0)
                faces.push_back({j, aifaceInfo_CV_Face[j], QImage()});
        }
        if (faces.empty())
            return;
        // The faces are cut out of this list's own frame, within its bounds.
        for (Face& face : faces)
            face.picture = cutFace(face.record, m_picture.get(), m_width, m_height);
    }
    const QString folder = CGlobalLogic::instance()->getCapturePath();
    QStringList saved;
    for (const Face& face : faces) {
        // With faces at records 0 and 2 this writes face_image_0.png and face_image_2.png,
        // replacing those of an earlier frame.
        const QString path = folder + QStringLiteral("/face_image_%1.png").arg(face.index);
        // An empty string marks a face that could not be cut or saved and keeps saved[i] in line
        // with faces[i].
        saved << (!face.picture.isNull() && face.picture.save(path, "PNG") ? path : QString());
    }
    onGetMaxShowFaceInfoNum(m_list->height());
    // The test against m_maxShown also guards the loop below: with a limit of 0 it would go on
    // removing from an empty list.
    for (int i = 0; i < int(faces.size()) && i < m_maxShown; ++i) {
        while (m_list->count() >= m_maxShown)
            delete m_list->takeItem(m_list->count() - 1);
        auto* item = new QListWidgetItem;
        // The icon comes from the picture in memory, so it does not change when a later frame
        // overwrites the file.
        if (!saved[i].isEmpty())
            item->setIcon(QIcon(QPixmap::fromImage(faces[i].picture)));
        item->setData(Qt::UserRole, saved[i]);
        item->setText(QStringLiteral("%1 %2")
                          .arg(faces[i].record.gender > 0 ? m_male : m_female)
                          .arg(faces[i].record.age));
        item->setSizeHint(QSize(98, 105));
        // Each face goes in at the top, so the last one inserted from a frame ends up first, and
        // the trimming above takes the oldest from the bottom.
        m_list->insertItem(0, item);
    }
}
