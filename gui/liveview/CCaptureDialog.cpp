/*
 * Shows one picture file with its details and returns the user's choice as the dialog result.
 * CCaptureViewer creates the dialog on the first load and reuses it for later ones.
 * setPictureInfo() reads the picture and fills the labels, but the picture is scaled only in
 * showEvent(), when the label's width is known; a load therefore has to come before exec().
 * Nothing here writes or deletes the file: Save and Cancel only differ in the result they give.
 */
#include "gui/liveview/CCaptureDialog.h"

#include "gui/app/GlobalLogic.h"
#include "gui/app/PictureFile.h"
#include "gui/widgets/Choosers.h"

#include <QDateTime>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QSpacerItem>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <cstring>

CCaptureDialog::CCaptureDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CaptureDlg"));
    setFixedSize(731, 460);
    setWindowTitle(tr("Capture Infomation"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    auto* outer = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    outer->addLayout(top, 1);

    m_groupBoxPic = new QGroupBox(this);
    m_groupBoxPic->setObjectName(QStringLiteral("groupBoxPic"));
    auto* picLayout = new QVBoxLayout(m_groupBoxPic);
    m_picture = new QLabel(tr("Picture"), m_groupBoxPic);
    m_picture->setObjectName(QStringLiteral("Picture"));
    m_picture->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    picLayout->addWidget(m_picture);
    top->addWidget(m_groupBoxPic, 1);

    auto* grid = new QGridLayout;
    grid->setObjectName(QStringLiteral("gridLayout_2"));
    // Each value starts as "-", which stays until setPictureInfo() has something to put there.
    auto value = [this](const char* name) {
        auto* label = new QLabel(QStringLiteral("-"), this);
        label->setObjectName(QLatin1String(name));
        return label;
    };
    m_labelDeviceName = value("labelDeviceName");
    m_labelChannel = value("labelChannel");
    m_labelChannel->setAlignment(Qt::AlignCenter);
    m_labelDateTime = value("labelDateTime");
    m_labelFormat = value("labelFormat");
    m_labelSize = value("labelSize");
    grid->addWidget(new QLabel(tr("Device:"), this), 0, 0);
    grid->addWidget(m_labelDeviceName, 0, 1);
    grid->addWidget(new QLabel(tr("Channel:"), this), 1, 0);
    grid->addWidget(m_labelChannel, 1, 1);
    grid->addWidget(new QLabel(tr("Time:"), this), 2, 0);
    grid->addWidget(m_labelDateTime, 2, 1);
    grid->addWidget(new QLabel(tr("Format:"), this), 3, 0);
    grid->addWidget(m_labelFormat, 3, 1);
    grid->addWidget(new QLabel(tr("Size:"), this), 4, 0);
    grid->addWidget(m_labelSize, 4, 1);
    grid->addWidget(new QLabel(this), 5, 0);
    grid->addWidget(new QLabel(this), 5, 1);
    grid->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), 6, 0);
    m_labelReason = new QLabel(tr("Reason:"), this);
    m_labelReason->setObjectName(QStringLiteral("labelReson"));
    grid->addWidget(m_labelReason, 9, 0);
    m_textEditReason = new QTextEdit(this);
    m_textEditReason->setObjectName(QStringLiteral("textEditReason"));
    m_textEditReason->setMaximumHeight(150);
    grid->addWidget(m_textEditReason, 11, 0, 1, 2);
    top->addLayout(grid);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(tr("Save Path:"), this));
    m_lineEditSavePath = new QLineEdit(this);
    m_lineEditSavePath->setObjectName(QStringLiteral("lineEditSavePath"));
    m_lineEditSavePath->setReadOnly(true);
    m_lineEditSavePath->setMinimumWidth(300);
    bottom->addWidget(m_lineEditSavePath);
    m_toolButtonSave = new QToolButton(this);
    m_toolButtonSave->setText(tr("Save"));
    m_toolButtonCancel = new QToolButton(this);
    m_toolButtonCancel->setText(tr("Cancel"));
    for (QToolButton* button : {m_toolButtonSave, m_toolButtonCancel}) {
        button->setMinimumSize(75, 30);
        // The skin's style sheet gives both the common look.
        button->setObjectName(QStringLiteral("CommonToolButton"));
        bottom->addWidget(button);
    }
    outer->addLayout(bottom);

    m_textEditReason->setText(tr("Daily maintenance"));
    m_textEditReason->selectAll();
    connect(m_toolButtonSave, &QToolButton::clicked, this, &CCaptureDialog::onSavePicure);
    connect(m_toolButtonCancel, &QToolButton::clicked, this, &CCaptureDialog::onCancel);
    // The reason field and its label are created and filled but hidden, so the layout gives them
    // no room.
    m_textEditReason->hide();
    m_labelReason->hide();
}

// Fills the dialog for a picture and keeps the image for showEvent(). Device and channel are
// written before the file is read, so they change even when the result is -1; the title, time,
// format, size and folder change only after a successful read.
int CCaptureDialog::setPictureInfo(long deviceID, int channel, int, const QString& path)
{
    Pelko_DeviceInfo device;
    // Zeroed first, so a record that the call leaves untouched gives an empty name.
    std::memset(&device, 0, sizeof device);
    CGlobalLogic::instance()->getDeviceInfo(deviceID, &device);
    // The length is bounded by the field, so a name that fills it without a terminator is not read
    // past its end.
    m_labelDeviceName->setText(
        QString::fromLocal8Bit(device.Name, int(strnlen(device.Name, sizeof device.Name))));
    // Channels count from 0 in the code and from 1 on screen: channel 0 is shown as "1".
    m_labelChannel->setText(QString::number(channel + 1));

    m_path = path;
    // An empty path takes the same way out as an unreadable file: a null image, m_loaded false and
    // -1.
    m_image = path.isEmpty() ? QImage() : readPicture(path);
    if (m_image.isNull()) {
        m_loaded = false;
        return -1;
    }
    m_loaded = true;
    // Without a slash lastIndexOf() gives -1, so mid(0) takes the whole path as the file name.
    m_groupBoxPic->setTitle(path.mid(path.lastIndexOf(QLatin1Char('/')) + 1));
    // The time of loading, not one read from the file or its name.
    m_labelDateTime->setText(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd,hh:mm:ss")));
    // The first match wins: a ".bmp" file in a folder named "png" is a BMP.
    if (path.contains(QLatin1String("bmp")) || path.contains(QLatin1String("BMP")))
        m_labelFormat->setText(QStringLiteral("BMP"));
    else if (path.contains(QLatin1String("jpg")) || path.contains(QLatin1String("jpeg")))
        m_labelFormat->setText(QStringLiteral("JPG"));
    else if (path.contains(QLatin1String("png")))
        m_labelFormat->setText(QStringLiteral("PNG"));
    m_labelSize->setText(QStringLiteral("%1*%2").arg(m_image.width()).arg(m_image.height()));
    m_lineEditSavePath->setText(path.left(path.lastIndexOf(QLatin1Char('/'))));
    return 0;
}

int CCaptureDialog::pictureHeight(const QSize& picture, int width)
{
    // Keeps a null or empty picture from dividing by zero.
    if (picture.width() <= 0)
        return 0;
    // The ratio is computed in double, as an integer division would give 0 for any picture wider
    // than high. The result is cut to whole pixels: 704 x 576 at width 400 gives 327.27, so 327.
    return int(double(picture.height()) / double(picture.width()) * width);
}

void CCaptureDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!m_loaded)
        return;
    // The layout has set the label's width by the time the dialog is shown; before that it would
    // not be the final one.
    const int width = m_picture->width();
    const QSize size(width, pictureHeight(m_image.size(), width));
    m_picture->setFixedSize(size);
    // scaled() ignores the aspect ratio by default, so the proportions come entirely from
    // pictureHeight(). Scaling starts from the full m_image each time, so showing the dialog again
    // loses no quality.
    m_picture->setPixmap(QPixmap::fromImage(m_image.scaled(size)));
}

void CCaptureDialog::onSavePicure()
{
    accept();
}

void CCaptureDialog::onCancel()
{
    // Closing a visible QDialog rejects it, so Cancel and the window's close button give exec()
    // the same result.
    close();
}

void CCaptureDialog::onBrowseSavePath()
{
    // A cancelled choice comes back empty and leaves the shown folder as it was.
    const QString dir = kit::chooseFolder(this, tr("Open Directory"), m_lineEditSavePath->text());
    if (!dir.isEmpty())
        m_lineEditSavePath->setText(dir);
}

CCaptureViewer::CCaptureViewer() = default;
CCaptureViewer::~CCaptureViewer() = default;

bool CCaptureViewer::load(long device, int channel, int window, const QString& path)
{
    // The dialog has no parent, so the unique_ptr is its only owner.
    if (!m_dialog)
        m_dialog = std::make_unique<CCaptureDialog>(nullptr);
    return m_dialog->setPictureInfo(device, channel, window, path) == 0;
}

int CCaptureViewer::exec()
{
    // Before the first load there is no dialog, and the answer is the same as for a cancelled one.
    return m_dialog ? m_dialog->exec() : QDialog::Rejected;
}
