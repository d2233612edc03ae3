#RULE_ETC
CONFIRM_EXIT,夕凪の郵便局をとじますか？
CONFIRM_TITLE,タイトルへ戻りますか？
