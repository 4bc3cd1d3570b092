#pragma once
// The face lists. CAiFaceLeftInfoWidget shows one attribute picture per recognised face with its
// age; CAiFaceRightInfoWidget cuts the faces out of the analysed frame, saves them in the capture
// folder and lists them newest first with gender and age. The right list owns the frame: a
// producer hands it face records and a packed BGR frame (setAiFaceData), its worker notices the new
// frame and has it posted as the facade's face signal, which both lists receive. Neither list is
// made by any page of the program.
#include "gui/app/PelkoMetaTypes.h"

#include <QString>
#include <QWidget>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

class CMyThread;
class QListWidget;

namespace faceinfo {

constexpr int kMaxFaces = 30;
constexpr qint64 kPictureBytes = 4096LL * 2048 * 3; // 25,165,824

// The attribute picture of a face: <application directory>/face/<g><a><b><c>.png, each digit 1
// when gender, attribute word A, B or C is greater than 0.
QString attributePicture(int gender, int attributeA, int attributeB, int attributeC);
QString attributePicture(const Pelko_AIFaceInfo_CV_Face& face);

// Only counts from 1 to 29 are shown.
inline bool shownCount(int count)
{
    return count >= 1 && count < kMaxFaces;
}

} // namespace faceinfo

class CAiFaceLeftInfoWidget : public QWidget
{
    Q_OBJECT

public:
    explicit CAiFaceLeftInfoWidget(QWidget* parent = nullptr);

    QListWidget* list() const { return m_list; }
    int lastCount() const { return m_count; }

public slots:
    void SetAllAiFaceInfo(int nCount, Pelko_AIFaceInfo_CV_Face* aifaceInfo_CV_Face, unsigned char* pImageInfo,
                          int nWidth, int nHeight);

private:
    QListWidget* m_list = nullptr;
    int m_count = 0;
};

class CAiFaceRightInfoWidget : public QWidget
{
    Q_OBJECT

public:
    explicit CAiFaceRightInfoWidget(QWidget* parent = nullptr);
    // Stops the worker and drops a post still queued for it.
    ~CAiFaceRightInfoWidget() override;

    // Takes a frame from the producer (any thread): the 30 records are copied whatever the count,
    // the picture (width x height x 3 bytes, BGR, rows unpadded) replaces the last one. A frame
    // whose size is 0 or less or whose bytes exceed the buffer, or a null pointer, is refused and
    // the last frame kept; false then. newData non-zero has the worker post the frame.
    bool setAiFaceData(int count, const Pelko_AIFaceInfo_CV_Face* records, const unsigned char* picture,
                       int width, int height, int newData);

    void startWorker();
    // Asks the worker to stop and waits up to 200 ms; true when it has ended.
    bool stopWorker();
    bool workerRunning() const;
    // Posts the worker has queued for the GUI thread and that have not run yet.
    int queuedPosts() const { return m_queuedPosts; }

    QListWidget* list() const { return m_list; }
    int maxShownFaces() const { return m_maxShown; }

public slots:
    void SetAllAiFaceInfo(int nCount, Pelko_AIFaceInfo_CV_Face* aifaceInfo_CV_Face, unsigned char* pImageInfo,
                          int nWidth, int nHeight);
    void onGetMaxShowFaceInfoNum(int nHeight);

private:
    static int workerLoop(void* user);
    // On the GUI thread: hands the frame to the facade while the producer waits.
    Q_INVOKABLE void postFrame();

    QListWidget* m_list = nullptr;
    CMyThread* m_worker = nullptr;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_queuedPosts{0};
    // Guards everything below; recursive because the post holds it while this list's own slot runs.
    std::recursive_mutex m_mutex;
    // Wakes the worker for a new frame or a stop.
    std::condition_variable_any m_wake;
    int m_newData = 0;
    int m_count = -1;
    std::unique_ptr<Pelko_AIFaceInfo_CV_Face[]> m_records;
    std::unique_ptr<unsigned char[]> m_picture;
    int m_width = 4096;
    int m_height = 2048;
    int m_maxShown = 0;
    QString m_female;
    QString m_male;
};
