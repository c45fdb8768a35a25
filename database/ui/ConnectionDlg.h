#pragma once

#include <QDialog>
#include <QString>

class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The connection dialog of an OLE DB source (kind 13): an ODBC driver with
// server, port, database and login, or a data source of the driver manager,
// tested before it is taken. It answers a connection string; the link keeps
// its password for the session only and never stores it.
class CConnectionDlg : public QDialog {
    Q_OBJECT
public:
    explicit CConnectionDlg(QWidget* parent = nullptr);

    // The connection string of the settings, password included; items left
    // empty are not written.
    QString ConnectionString() const;
    // Opens the connection read-only and says whether it works.
    bool TestConnection();

    QRadioButton* m_byDriver;
    QRadioButton* m_byDataSource;
    QComboBox* m_driver;
    QComboBox* m_dataSource;
    QLineEdit* m_server;
    QLineEdit* m_port;
    QLineEdit* m_database;
    QLineEdit* m_user;
    QLineEdit* m_password;
    QPushButton* m_test;
    QPushButton* m_ok;

    void accept() override;

private:
    void UpdateControls();
};
