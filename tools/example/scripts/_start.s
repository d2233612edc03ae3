; The engine runs _start first: straight to the title.
@JMP TITLE
