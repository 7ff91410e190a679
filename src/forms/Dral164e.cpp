/*
 * Builds the relocation setup dialog in code. It has four rows, each with a category-name edit, a
 * directory edit and a Browse button, plus a copy-or-move radio group and an OK button. The
 * ITargetSetupFields accessors map a row number 1..4 onto that row's edits through categoryEdit
 * and dirEdit, and convert between std::string and the edits' text. The four Browse slots share
 * BrowseForDirectory, which does nothing until the global Browser form exists.
 */
#include "forms/Dral164e.h"

#include <stdexcept>

#include <QLabel>
#include <QLineEdit>
#include <QStyle>

#include "forms/Dral165e.h"
#include "forms/toolkit/TDirectoryListBox.h"
#include "forms/toolkit/TRadioGroup.h"
#include "forms/toolkit/WindowsFont.h"

// Null until the dialog is created at start-up.
TRelocSetup *RelocSetup = nullptr;

namespace {

QLineEdit *MakeEdit(QWidget *parent, QRect geometry)
{
    auto *edit = new QLineEdit(parent);
    edit->setGeometry(geometry);
    return edit;
}

QString FromPath(const std::string &path)
{
    // Paths are decoded as local 8-bit, matching CatDir's encoding, so a directory round-trips
    // through its edit.
    return QString::fromLocal8Bit(path.data(), qsizetype(path.size()));
}

// Row n (1..4) lies at top 20 + 23 * (n - 1).
int RowTop(int n)
{
    // Rows are 23 pixels apart and the edits 21 high, leaving 2-pixel gaps: row 4 spans 89 to 110,
    // above the radio group at 117.
    return 20 + 23 * (n - 1);
}

} // namespace

TRelocSetup::TRelocSetup(QWidget *parent) : TForm(parent)
{
    // The default, sizeable border, with the system menu as its only icon.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("Relocation Setup"));
    setFont(WindowsFont(QStringLiteral("System"), 13));
    const QFont sansBold = WindowsFont(QStringLiteral("MS Sans Serif"), 11, true);
    const QFont sans = WindowsFont(QStringLiteral("MS Sans Serif"), 11);

    Label3 = new QLabel(QStringLiteral("Category Names"), this);
    Label3->setGeometry(4, 4, 93, 13);
    Label4 = new QLabel(QStringLiteral("Corresponding Directory"), this);
    Label4->setGeometry(128, 4, 137, 13);
    for (QLabel *label : {Label3, Label4})
        label->setFont(sansBold);

    Category1 = MakeEdit(this, {0, RowTop(1), 121, 21});
    CatDir1 = MakeEdit(this, {124, RowTop(1), 181, 21});
    Category2 = MakeEdit(this, {0, RowTop(2), 121, 21});
    CatDir2 = MakeEdit(this, {124, RowTop(2), 181, 21});
    Category3 = MakeEdit(this, {0, RowTop(3), 121, 21});
    CatDir3 = MakeEdit(this, {124, RowTop(3), 181, 21});
    Category4 = MakeEdit(this, {0, RowTop(4), 121, 21});
    CatDir4 = MakeEdit(this, {124, RowTop(4), 181, 21});

    CopyOrMove = new TRadioGroup(QStringLiteral("Copy or Move"),
                                 {QStringLiteral("Copy"), QStringLiteral("Move")}, 2, this);
    CopyOrMove->setGeometry(0, 117, 157, 29);
    CopyOrMove->setFont(sans);
    QPalette black = CopyOrMove->palette();
    black.setColor(QPalette::WindowText, Qt::black);
    CopyOrMove->setPalette(black);
    // Starts at Copy; the caller overwrites it before each showing through SetCopyOrMoveIndex.
    CopyOrMove->SetItemIndex(0);

    BitBtn1 = new TBitBtn(QStringLiteral("OK"), this);
    BitBtn1->setGeometry(286, 120, 75, 25);
    BitBtn1->SetDefault(true);
    BitBtn1->SetModalResult(mrOk);
    BitBtn1->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));

    Browse1 = new TButton(QStringLiteral("Browse"), this);
    Browse2 = new TButton(QStringLiteral("Browse"), this);
    Browse3 = new TButton(QStringLiteral("Browse"), this);
    Browse4 = new TButton(QStringLiteral("Browse"), this);
    int row = 1;
    // row++ walks rows 1..4 in list order, so Browse1 is at top 20 and Browse4 at top 89.
    for (TButton *browse : {Browse1, Browse2, Browse3, Browse4}) {
        browse->setGeometry(308, RowTop(row++), 53, 21);
        browse->setFont(sans);
    }
    BitBtn1->setFont(sans);
    connect(Browse1, &QPushButton::clicked, this, &TRelocSetup::Browse1Click);
    connect(Browse2, &QPushButton::clicked, this, &TRelocSetup::Browse2Click);
    connect(Browse3, &QPushButton::clicked, this, &TRelocSetup::Browse3Click);
    connect(Browse4, &QPushButton::clicked, this, &TRelocSetup::Browse4Click);

    // Row by row, name before directory; then the mode, OK and the Browse buttons.
    QWidget *const order[] = {Category1, CatDir1,    Category2, CatDir2, Category3, CatDir3, Category4,
                              CatDir4,   CopyOrMove, BitBtn1,   Browse1, Browse2,   Browse3, Browse4};
    // Starting at 1 links each widget to the one before it: 14 widgets give 13 links.
    for (std::size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    // The border is sizeable: the designed client area is only the starting size.
    resize(364, 149);
    move(306, 65);
}

QLineEdit *TRelocSetup::categoryEdit(int n) const
{
    switch (n) {
    case 1:
        return Category1;
    case 2:
        return Category2;
    case 3:
        return Category3;
    case 4:
        return Category4;
    default:
        // Any n outside 1..4, including 0, throws instead of returning a null edit.
        throw std::out_of_range("Category index out of range");
    }
}

QLineEdit *TRelocSetup::dirEdit(int n) const
{
    switch (n) {
    case 1:
        return CatDir1;
    case 2:
        return CatDir2;
    case 3:
        return CatDir3;
    case 4:
        return CatDir4;
    default:
        throw std::out_of_range("CatDir index out of range");
    }
}

std::string TRelocSetup::Category(int n) const
{
    // Category names use QString's standard conversion, while directories go through the local
    // 8-bit codec. A non-ASCII name and a non-ASCII path are therefore encoded differently.
    return categoryEdit(n)->text().toStdString();
}

void TRelocSetup::SetCategory(int n, const std::string &text)
{
    categoryEdit(n)->setText(QString::fromStdString(text));
}

std::string TRelocSetup::CatDir(int n) const
{
    // Local 8-bit, the inverse of SetCatDir's decoding.
    return dirEdit(n)->text().toLocal8Bit().toStdString();
}

void TRelocSetup::SetCatDir(int n, const std::string &text)
{
    dirEdit(n)->setText(FromPath(text));
}

int TRelocSetup::CopyOrMoveIndex() const
{
    return CopyOrMove->ItemIndex();
}

void TRelocSetup::SetCopyOrMoveIndex(int index)
{
    CopyOrMove->SetItemIndex(index);
}

void TRelocSetup::BrowseForDirectory(QLineEdit *edit)
{
    // Without a browser the click leaves the edit unchanged.
    if (Browser == nullptr)
        return;
    // Any other result, such as Cancel, Esc or the close box, replaces the row's directory with
    // "Undefined", and the previous text is lost.
    if (Browser->ShowModal() == mrOk)
        edit->setText(FromPath(Browser->DirectoryListBox1->Directory()));
    else
        edit->setText(QStringLiteral("Undefined"));
}

void TRelocSetup::Browse1Click()
{
    // Each Browse slot targets only its own row's directory edit.
    BrowseForDirectory(CatDir1);
}

void TRelocSetup::Browse2Click()
{
    BrowseForDirectory(CatDir2);
}

void TRelocSetup::Browse3Click()
{
    BrowseForDirectory(CatDir3);
}

void TRelocSetup::Browse4Click()
{
    BrowseForDirectory(CatDir4);
}
