#pragma once
// The Test panel as the main window uses it: the colour scheme, the live
// highlighter of the test subject, the list/replace/split threads, the
// result pane, and the interfaces through which they reach the main window
// (IVantoTestHost, installed with SetVantoTestHost).
//
// The main window's part, in short:
// - StartHighlight: TSyntaxParserVantoTest::StopThread, SetPattern (a copy of
//   the compiled action), Scope, then attach it to the subject control or
//   RestartSyntax(-1); a group chosen in the highlight menu:
//   StopThread, ToggleHighlightGroup, RestartSyntax(-2).
// - A command: StopTestThread, the pane shows kMsgTestGathering as a
//   message, then StartTestThread(new TThreadListAll(...)) and so on.
// - StopTest: the highlighter's StopThread (unless kept), StopTestThread.
// - InstallQtSynchronizeHook once the QApplication exists.
#include "panels/messages.h"
#include "panels/synchronize_qt.h"
#include "panels/test_colors.h"
#include "panels/test_highlighter.h"
#include "panels/test_host.h"
#include "panels/test_result_layout.h"
#include "panels/test_result_pane_qt.h"
#include "panels/test_result_syntax.h"
#include "panels/test_threads.h"
