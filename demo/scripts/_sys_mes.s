#RULE_ETC
; The texts of the demo's confirmation panels, in the story's own voice
; (the engine's built-in texts stand in for any key not given here).
CONFIRM_EXIT,インクの庭をとじますか？
CONFIRM_TITLE,タイトルにもどりますか？
CONFIRM_CHANGE_NAME,きみの名前をおしえてね
CONFIRM_QS,しおりをはさみました
