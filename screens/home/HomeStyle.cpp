/*
 * Holds the look of the set-up, home and sleep views as one Qt style sheet, returned as a string
 * by a single function. Most rules find their widgets by object name, so renaming a widget makes
 * it lose its style without an error. Where several rules fit, the more specific one wins, and
 * among equals the later one, so the order of the blocks matters: the sleep view's darker ground
 * works because it follows the shared rule.
 */
#include "screens/home/HomeStyle.h"

namespace bedwise::screens {

QString homeStyleSheet() {
  // Colours are the application theme's: background #0b1530, surface #13214a, raised #1b2d5e,
  // border #2a3d73, text #e6ecff, secondary #9aa8cf, accent #7fb2ff, moon #f5d67b.
  return QStringLiteral(R"(
#setUpView, #homeView, #sleepView { background-color: #0b1530; }
#sleepView { background-color: #060c1f; }

/* The white logo on a plate that is dark in every design, so it stands out on the light one too. */
#setUpLogo { background-color: #141d40; border-radius: 24px; padding: 10px; }
#setUpTitleLabel { font-size: 20pt; font-weight: 700; color: #e6ecff; }
#setUpIntroLabel { font-size: 11pt; color: #9aa8cf; }
#wantCard, #getCard, #timeCard {
  background-color: #13214a;
  border: 1px solid #1f2f5f;
  border-radius: 16px;
}
#wantCard QLabel, #getCard QLabel, #timeCard QLabel { background: transparent; }
#wantCaptionLabel, #getCaptionLabel, #sleepTimeCaptionLabel, #wakeTimeCaptionLabel {
  font-size: 9pt; font-weight: 600; color: #9aa8cf; letter-spacing: 1px;
}
#wantLabel, #getLabel { font-size: 17pt; font-weight: 600; color: #f5d67b; }

#calculateButton, #sleepNowButton, #wakeUpButton, #setButton {
  background-color: #5b8def;
  border: none;
  border-radius: 22px;
  color: #0b1530;
  font-size: 12pt;
  font-weight: 700;
  letter-spacing: 1px;
  min-height: 28px;
  padding: 10px 18px;
}
#calculateButton:pressed, #sleepNowButton:pressed, #wakeUpButton:pressed, #setButton:pressed {
  background-color: #f5d67b;
}
#calculateButton:focus, #sleepNowButton:focus, #wakeUpButton:focus, #setButton:focus {
  border: 2px solid #e6ecff;
}

#debtLabel { font-size: 16pt; font-weight: 700; color: #e6ecff; }
#percentLabel { font-size: 12pt; color: #7fb2ff; }
#countDownLabel { font-size: 12pt; font-weight: 600; color: #f5d67b; }

#bedIcon, #wakeIcon { background: transparent; border: none; padding: 2px; min-width: 32px; }
#sleepWakeController QPushButton {
  background-color: #0f1b3d;
  border: 1px solid #2a3d73;
  border-radius: 0px;
  padding: 6px 4px;
  font-size: 9pt;
  font-weight: 600;
}
#sleepWakeController QPushButton[segmentPosition="first"] {
  border-top-left-radius: 12px; border-bottom-left-radius: 12px;
}
#sleepWakeController QPushButton[segmentPosition="last"] {
  border-top-right-radius: 12px; border-bottom-right-radius: 12px;
}
#sleepWakeController QPushButton:checked { background-color: #3d6fe0; border-color: #7fb2ff; color: #ffffff; }

#timeButton {
  background-color: #1b2d5e;
  border: 1px solid #2a3d73;
  border-radius: 14px;
  font-size: 15pt;
  font-weight: 600;
  color: #e6ecff;
  padding: 10px;
}
#sleepTimePicker, #wakeTimePicker { font-size: 18pt; padding: 6px 10px; }
#sleepTime, #wakeTime { font-size: 16pt; font-weight: 600; color: #e6ecff; }
#sleepAmountLabel { font-size: 11pt; color: #9aa8cf; }

/* Sleep mode is dim in every design: dark ground, soft texts, no white or bright fill. */
#sleepTimeDisplay { font-size: 40pt; font-weight: 300; color: #8d97bd; }
#countdownToWake { font-size: 15pt; font-weight: 600; color: #a38c50; }
#countdownCaptionLabel { font-size: 10pt; color: #6f7ba3; }
#sleepView #wakeUpButton { background-color: #141d40; border: 1px solid #2b3766; color: #8d97bd; }
#sleepView #wakeUpButton:pressed { background-color: #060c1f; }
#sleepView #wakeUpButton:focus { border: 2px solid #8d97bd; }
)");
}

}  // namespace bedwise::screens
