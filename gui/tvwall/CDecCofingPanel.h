#pragma once
// The TV-wall page (36): the decoders of the device list arranged as rectangles on a virtual wall,
// kept as named schemes in the user's DecoderXml.xml; a preview of one decoder's outputs, on which
// cameras are bound to the decoder's digital channels.
#include <QFrame>

class CDecoderDisplayBox;
class CDigiChannelCfgPanel;
class CDrawerBox;
class CMyFilterTreeView;
class CXmlDecoderPreProgramManager;
class QAction;
class QComboBox;
class QGraphicsView;
class QLabel;
class QToolButton;
class QTVWallScene;
struct sPreProgram;

class CDecCofingPanel : public QFrame
{
    Q_OBJECT

public:
    explicit CDecCofingPanel(QWidget* parent = nullptr);
    ~CDecCofingPanel() override;

    // Hands the page factory this page.
    static void registerPage();

    bool schemeNameExists(const QString& name) const;
    void setVisible(bool visible) override;

    // What tests and the screens tool look at and press.
    QTVWallScene* scene() const { return m_pScene; }
    QGraphicsView* view() const { return m_view; }
    CXmlDecoderPreProgramManager* store() const { return m_pPreProgramMgr; }
    QComboBox* comboBox() const { return m_comboBox; }
    QToolButton* newButton() const { return m_btnNew; }
    QToolButton* modifyButton() const { return m_btnModify; }
    QToolButton* deleteButton() const { return m_btnDelete; }
    QToolButton* saveButton() const { return m_btnSave; }
    CMyFilterTreeView* decoderTree() const { return m_pDecoderTree; }
    CMyFilterTreeView* cameraTree() const { return m_pCameraTree; }
    CDecoderDisplayBox* displayBox() const { return m_pDisplayBox; }
    CDigiChannelCfgPanel* digiChannelDialog() const { return m_pDigiChlCfg; }
    sPreProgram* currentPreProgram() const { return m_pCurPreProgram; }
    bool isModifying() const { return m_bModify; }
    bool isUnsaved() const { return m_bUnsaved; }
    long menuDecoderId() const { return m_lMenuDecId; }

public slots:
    void onTreeDecoderConfig();
    void onMenuTriggered(QAction* action);
    void onNewScheme();
    void onModify(bool bModify);
    void onModify() { onModify(true); }
    void onRemoveScheme();
    void onSavePreProgram(bool bHandle);
    void onSavePreProgram() { onSavePreProgram(true); }
    void onComboScheme(int nIndex);
    void onShowDecoderDisplay(long decId);
    void onShowDigiChlCfg(long decId);
    void onShowDecRightMenu(long decId, int nAuto);
    void onShowDecRightMenu(long decId) { onShowDecRightMenu(decId, 1); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fillSelector();
    void showButtons(bool editing);
    // The selector's entry of the scheme; -1 when it has none.
    int entryOf(const sPreProgram* scheme) const;
    // Where a decoder preview of size opens: beside the trees, whole on the screen.
    QPoint besideTheTrees(const QSize& size) const;

    CDrawerBox* m_drawer = nullptr;
    QLabel* m_lbScheme = nullptr;
    QComboBox* m_comboBox = nullptr;
    QGraphicsView* m_view = nullptr;
    QToolButton* m_btnNew = nullptr;
    QToolButton* m_btnModify = nullptr;
    QToolButton* m_btnDelete = nullptr;
    QToolButton* m_btnSave = nullptr;

    CMyFilterTreeView* m_pDecoderTree = nullptr;
    CMyFilterTreeView* m_pCameraTree = nullptr;
    QTVWallScene* m_pScene = nullptr;
    CXmlDecoderPreProgramManager* m_pPreProgramMgr = nullptr;
    CDecoderDisplayBox* m_pDisplayBox = nullptr;
    CDigiChannelCfgPanel* m_pDigiChlCfg = nullptr;
    bool m_bDigiChlCfgVisible = false;
    long m_lMenuDecId = -1;
    sPreProgram* m_pCurPreProgram = nullptr;
    bool m_bUnsaved = false;
    bool m_bModify = false;
    bool m_bNewScheme = false;
};
