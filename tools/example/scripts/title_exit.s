; おわる: asks before the program ends; on no, back to the title.
@EXITGAME
@JMP TITLE
