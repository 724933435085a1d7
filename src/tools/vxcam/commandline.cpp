// SPDX-License-Identifier: LGPL-2.1-or-later
// CCommandLine: two passes over the arguments, one to find the sub-command, one with its options.
#include "commandline.h"

#include "cameramodule.h"
#include "cameraoptions.h"
#include "commandhelp.h"
#include "console.h"
#include "democommand.h"
#include "doctorcommand.h"
#include "exitcode.h"
#include "featurecommands.h"
#include "grabcommand.h"
#include "interruptflag.h"
#include "listcommand.h"
#include "logfilter.h"
#include "optionvalue.h"
#include "view/viewcommand.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QRegularExpression>

namespace {

// Parses the same arguments up to three times. createApplication() looks only for the view
// command, to choose the kind of application object before Qt is up. run() then handles the
// version, the tool's help and the command's name, and runCommand() parses everything again with
// the command's own options added. Usage mistakes found on the way go through usageError(), and
// the command runs only after all its options have been read.
const QString OptionModule = QStringLiteral("module");
const QString OptionQuiet = QStringLiteral("quiet");
const QString OptionVerbose = QStringLiteral("verbose");
const QString OptionHelp = QStringLiteral("help");
const QString OptionVersion = QStringLiteral("version");

// Returns the exit code, so a caller can report and leave in one statement.
int usageError(const QString& text)
{
    CConsole::error(text);
    CConsole::error(QStringLiteral("run 'vxcam --help' for the commands and options"));
    return Exit_Usage;
}

QString dashed(const QString& optionName)
{
    // One letter gets one dash, as in -x; a longer name gets two, as in --bogus.
    return (optionName.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + optionName;
}

// Qt's parser words its errors as sentences of its own ("Unknown option 'bogus'."); the
// tool's lines name the option as it is typed, in the tool's style.
QString parseErrorText(const QCommandLineParser& parser)
{
    // Tested first, because the parser gives unknown names as data and no text has to be taken
    // apart.
    if (!parser.unknownOptionNames().isEmpty())
        return QStringLiteral("unknown option '%1'").arg(dashed(parser.unknownOptionNames().first()));
    // These patterns fit Qt's English wording; a text in other words matches neither and is passed
    // on unchanged.
    static const QRegularExpression reMissing(QStringLiteral("^Missing value after '(.*)'\\.$"));
    static const QRegularExpression reUnexpected(QStringLiteral("^Unexpected value after '(.*)'\\.$"));
    const QString text = parser.errorText();
    const QRegularExpressionMatch missing = reMissing.match(text);
    if (missing.hasMatch())
        return QStringLiteral("%1 needs a value").arg(missing.captured(1));
    const QRegularExpressionMatch unexpected = reUnexpected.match(text);
    if (unexpected.hasMatch())
        return QStringLiteral("%1 takes no value").arg(unexpected.captured(1));
    return text;
}

// An option given twice would silently take its last value; empty when none is.
QString repeatedOption(const QCommandLineParser& parser)
{
    QStringList seen;
    for (QString name : parser.optionNames()) {
        if (name == QLatin1String("h"))
            name = OptionHelp;
        if (name == CameraOptions::OptionSet)
            continue;
        if (seen.contains(name))
            return QStringLiteral("--%1 is given more than once").arg(name);
        seen << name;
    }
    return QString();
}

} // namespace

CCommandLine::CCommandLine()
{
    m_commands.push_back(std::make_unique<CListCommand>());
    m_commands.push_back(std::make_unique<CGrabCommand>());
    m_commands.push_back(std::make_unique<CDemoCommand>());
    m_commands.push_back(std::make_unique<CViewCommand>());
    m_commands.push_back(std::make_unique<CFeaturesCommand>());
    m_commands.push_back(std::make_unique<CGetCommand>());
    m_commands.push_back(std::make_unique<CSetCommand>());
    m_commands.push_back(std::make_unique<CDoctorCommand>());
}

// Only the view shows windows; help needs none, and no other command needs a display. Qt
// is not up yet, so the parser knows the global options by name only.
std::unique_ptr<QCoreApplication> CCommandLine::createApplication(int& argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    QCommandLineParser parser;
    parser.addOptions({{OptionModule, QString(), QStringLiteral("path")}, {OptionQuiet, QString()},
                       {OptionVerbose, QString()}, {{QStringLiteral("h"), OptionHelp}, QString()},
                       {OptionVersion, QString()}});
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
    const bool bView = parser.parse(arguments) && !parser.positionalArguments().isEmpty()
        && parser.positionalArguments().first() == CViewCommand::commandName()
        && !arguments.contains(QStringLiteral("--help")) && !arguments.contains(QStringLiteral("-h"));
    if (!bView)
        return std::make_unique<QCoreApplication>(argc, argv);
    // The window system says things as it starts (the runtime folder) that are no user's
    // business, so the filter is there before it; run() installs it again as parsed.
    CLogFilter::install(arguments.contains(QStringLiteral("--") + OptionVerbose) ? CLogFilter::Level_Verbose : CLogFilter::Level_Warnings);
    return CViewCommand::createApplication(argc, argv);
}

int CCommandLine::run(const QStringList& arguments)
{
    QCoreApplication::setApplicationVersion(QStringLiteral(VXCAM_VERSION));
    QCommandLineParser parser;
    declareGlobalOptions(parser);
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
    // Sees only the options before the command; mistakes after it come up in runCommand().
    if (!parser.parse(arguments))
        return usageError(parseErrorText(parser));
    if (parser.isSet(OptionVersion)) {
        CConsole::line(QStringLiteral("vxcam %1").arg(QCoreApplication::applicationVersion()));
        return Exit_Success;
    }
    const QStringList positional = parser.positionalArguments();
    if (positional.isEmpty()) {
        // Help for the whole tool is shown only when no command is named. With one, as in "--help
        // grab", runCommand() meets the option again in the full arguments and shows the command's
        // help.
        if (parser.isSet(OptionHelp)) {
            CConsole::line(toolHelp(parser));
            return Exit_Success;
        }
        return usageError(QStringLiteral("no command given"));
    }
    // The pointer belongs to m_commands and stays valid as long as this object.
    CSubCommand* pCommand = find(positional.first());
    if (pCommand == nullptr)
        return usageError(QStringLiteral("unknown command '%1'").arg(positional.first()));
    return runCommand(*pCommand, arguments);
}

CSubCommand* CCommandLine::find(const QString& name) const
{
    for (const auto& command : m_commands) {
        if (command->name() == name)
            return command.get();
    }
    return nullptr;
}

void CCommandLine::declareGlobalOptions(QCommandLineParser& parser) const
{
    parser.addOptions({
        {OptionModule, QStringLiteral("The camera module to load (default: %1).").arg(CCameraModule::defaultPath()),
         QStringLiteral("path")},
        {OptionQuiet, QStringLiteral("Show no debug lines, only warnings and errors (the default).")},
        {OptionVerbose, QStringLiteral("Also show the debug lines of the module and the grabber library, the line "
                                       "for every frame among them.")},
        {{QStringLiteral("h"), OptionHelp}, QStringLiteral("Show this help.")},
        {OptionVersion, QStringLiteral("Show the version.")},
    });
}

QString CCommandLine::toolHelp(QCommandLineParser& parser) const
{
    parser.setApplicationDescription(
        QStringLiteral("Drives GigE cameras through the camera module vxCam_120d, as a host does."));
    QString commands;
    for (const auto& command : m_commands)
        commands += QStringLiteral("  %1  %2\n").arg(command->name(), -8).arg(command->summary());
    return CommandHelp::tool(parser, commands);
}

int CCommandLine::runCommand(CSubCommand& command, const QStringList& arguments)
{
    QCommandLineParser parser;
    command.declareOptions(parser);
    declareGlobalOptions(parser);
    parser.setApplicationDescription(command.summary());
    if (!parser.parse(arguments))
        return usageError(parseErrorText(parser));
    const QString repeated = repeatedOption(parser);
    if (!repeated.isEmpty())
        return usageError(repeated);
    if (parser.isSet(OptionHelp)) {
        CConsole::line(CommandHelp::command(parser, command.usage(), OptionModule));
        return Exit_Success;
    }
    const QStringList positional = parser.positionalArguments();
    if (positional.size() > 1 && !command.takesArguments())
        return usageError(QStringLiteral("unexpected argument '%1'").arg(positional.at(1)));
    if (parser.isSet(OptionQuiet) && parser.isSet(OptionVerbose))
        return usageError(QStringLiteral("--quiet and --verbose exclude each other"));
    QString error;
    QString modulePath = CCameraModule::defaultPath();
    if (!OptionValue::readText(parser, OptionModule, QStringLiteral("the path of a module"), &modulePath, &error)
        || !command.readOptions(parser, &error))
        return usageError(error);

    CLogFilter::install(parser.isSet(OptionVerbose) ? CLogFilter::Level_Verbose : CLogFilter::Level_Warnings);
    CInterruptFlag::install();
    return command.run(modulePath);
}
