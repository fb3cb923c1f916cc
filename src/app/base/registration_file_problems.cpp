/*
 * Turns the problems taken from the registration manager into message texts and, when there are
 * some, shows them together in one warning box.
 */
#include "app/base/registration_file_problems.h"

#include "app/base/dsa_dialogs.h"
#include "schema/db_registration_manager.h"

namespace quelmo {

QStringList RegistrationFileProblems() {
  QStringList messages;
  for (const TRegistrationStoreProblem& problem : TDBRegistrationManager::Instance().TakeProblems())
    messages << (problem.line > 0 ? QStringLiteral("%1 (line %2)")
                                        .arg(QString::fromStdString(problem.message))
                                        .arg(problem.line)
                                  : QString::fromStdString(problem.message));
  return messages;
}

void ShowRegistrationFileProblems() {
  const QStringList problems = RegistrationFileProblems();
  if (!problems.isEmpty()) ShowMessageDSA(problems.join(QStringLiteral("\n\n")), mtWarning);
}

}  // namespace quelmo
