#include <QApplication>
#include <QLabel>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QLabel label(QStringLiteral("Dralvo 1.24e-16"));
    label.show();
    app.exec();
    return 0;
}
