// How long the login takes to answer: every answer costs one password hash at
// today's cost, so that its time does not tell which names exist, and a hash
// that names an absurd cost is refused without being computed.
#include <QFile>

#include <benchmark/benchmark.h>

#include "platform/Profile.h"
#include "users/PasswordStore.h"
#include "users/UserList.h"

namespace
{
void LoadUsers(CUserList& list)
{
    const QString hash = HashPassword(QStringLiteral("horse staple"));
    QString absurd = hash;
    absurd.replace(QStringLiteral("m=65536"), QStringLiteral("m=2097152"));
    QFile file(Profile::FilePath(QStringLiteral("Admin")));
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(QStringLiteral("[Users]\naccess=1\n"
                              "User0\\name=mira\nUser0\\password=\"%1\"\n"
                              "User1\\name=otto\nUser1\\password=\"%2\"\n")
                   .arg(hash, absurd)
                   .toUtf8());
    file.close();
    // Read-only, so that no password is rewritten while it is measured.
    file.setPermissions(QFileDevice::ReadOwner);
    list.Load();
}

void LoginAnswer(benchmark::State& state, const char* name, const char* password)
{
    CUserList list;
    LoadUsers(list);
    for (auto _ : state)
        benchmark::DoNotOptimize(list.Check(QString::fromLatin1(name), QString::fromLatin1(password), true));
    QFile::setPermissions(Profile::FilePath(QStringLiteral("Admin")), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QFile::remove(Profile::FilePath(QStringLiteral("Admin")));
}
}

BENCHMARK_CAPTURE(LoginAnswer, UnknownName, "nobody", "horse staple")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LoginAnswer, WrongPassword, "mira", "horse stable")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LoginAnswer, RightPassword, "mira", "horse staple")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LoginAnswer, AbsurdCostRefused, "otto", "horse staple")->Unit(benchmark::kMillisecond);
